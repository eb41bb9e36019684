// longnumber file form "lonufil": the significant bytes, least significant
// first, then four zero bytes.
#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/files/regular_files.h"
#include "core/files/staged_output.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t lonufil_limit = 60000;

} // namespace

int longnumber::save_lonufil(const wxString& path)
{
    setsize(1);
    // Written beside the target and renamed over it, so that a failed write
    // never leaves a cut file in its place; a temporary a killed save left
    // goes at the next save to the same file.
    staged_output out;
    if (!out.open(path, wxString())) {
        newsbox(translated("lonufil \n not opened for writing error\n for: ") + path);
        return 0;
    }
    const unsigned char zeros[4] = {0, 0, 0, 0};
    if (!out.write(digits, len) || !out.write(zeros, 4) || !out.commit()) {
        newsbox(translated("lonufil write error\n for: ") + path);
        return 0;
    }
    return 1;
}

int longnumber::load_lonufil(const wxString& path)
{
    const std::string source = narrow_file_name(path);
    // Only a regular file is a number file: a FIFO would block the reader and
    // a device never ends. The type is checked before opening (opening some
    // devices acts on them) and again on the descriptor; O_NONBLOCK keeps the
    // open of a FIFO put in between from waiting for a writer.
    struct stat st;
    if (source.empty() || ::stat(source.c_str(), &st) != 0) {
        newsbox(translated("lonufil \n not opened for reading error\n for: ") + path);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        newsbox(translated("lonufil \n not a regular file\n for: ") + path);
        return 0;
    }
    // The size on disk is not trusted (a growing file): the reader refuses
    // the file as soon as it passes the limit.
    std::string data;
    const read_refusal why = read_regular_file(source, lonufil_limit, data);
    if (why == read_refusal::not_opened || why == read_refusal::not_regular) {
        newsbox(why == read_refusal::not_regular ? translated("lonufil \n not a regular file\n for: ") + path
                                                 : translated("lonufil \n not opened for reading error\n for: ") + path);
        return 0;
    }
    const bool failed = why == read_refusal::not_read;
    const size_t got = why == read_refusal::too_large ? lonufil_limit + 1 : data.size();
    // The form: the significant bytes (the last of them non-zero), then four
    // zero bytes. An empty file or one cut anywhere in its zero tail is not a
    // number, least of all another one.
    const bool formed = got >= 4 && got <= lonufil_limit &&
                        std::all_of(data.begin() + long(got - 4), data.begin() + long(got),
                                    [](unsigned char b) { return b == 0; }) &&
                        (got == 4 || data[got - 5] != 0);
    int result = 0;
    if (failed) {
        newsbox(translated("lonufil read error\n for: ") + path);
    } else if (got > lonufil_limit) {
        newsbox(translated("Error loading Longnumber from File\n number too long(>60 kbyte)!"));
    } else if (!formed) {
        newsbox(translated("lonufil \n not a number file (empty or cut)\n for: ") + path);
    } else {
        const uint32_t n = uint32_t(got - 4);
        longnumber staged(n ? n : 1);
        if (secret)
            staged.set_secret();
        if (staged.digits) {
            if (n)
                std::memcpy(staged.digits, data.data(), n);
            staged.setsize(1);
            if (staged.makeroom(4)) {
                *this = std::move(staged);
                result = 1;
            }
        }
    }
    secure_wipe(&data[0], data.size());
    return result;
}
