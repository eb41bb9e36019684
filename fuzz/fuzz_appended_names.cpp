// The split of an appended cipher's plain stream and the naming of the plain
// file, on arbitrary deciphered streams: the first byte picks the step size
// and whether an output name is given, the rest is the stream. Nothing may
// ever appear outside the cipher file's folder, and the user's file there
// must survive (moved aside at most).
#include "filecipher/formats/appended_split.h"
#include "fuzz/fuzz_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace {
const std::string user_bytes = "the user's own file";

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct fixture {
    std::string top, inner, cipher;
    wxInitializer toolkit;
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-names-XXXXXX";
        top = mkdtemp(tmpl);
        inner = top + "/inner";
        mkdir(inner.c_str(), 0700);
        cipher = inner + "/c";
        quiet_messages();
    }
    ~fixture()
    {
        reset();
        unlink(cipher.c_str());
        unlink((inner + "/doc.txt").c_str());
        rmdir(inner.c_str());
        rmdir(top.c_str());
    }
    void reset()
    {
        for (const std::string& e : folder_entries(inner)) {
            const std::string p = inner + "/" + e;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                rmdir(p.c_str());
            else
                unlink(p.c_str());
        }
        std::ofstream(cipher, std::ios::binary) << "cipher";
        std::ofstream(inner + "/doc.txt", std::ios::binary) << user_bytes;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture f;
    if (size < 1 || size > 1 << 16)
        return 0;
    f.reset();
    const size_t step = 1 + data[0] % 61;
    wxString output = (data[0] & 0x80) ? wxString(f.inner + "/given") : wxString();
    {
        appended_split split(f.cipher, (data[0] & 0x40) != 0);
        if (!split.open())
            std::abort();
        bool ok = true;
        for (size_t at = 1; ok && at < size; at += step)
            ok = split.write(data + at, std::min(step, size - at));
        if (ok)
            split.finish(output);
    }
    if (folder_entries(f.top) != std::vector<std::string>{"inner"})
        std::abort();
    if (!output.empty() && output.utf8_string().rfind(f.inner + "/", 0) != 0)
        std::abort();
    if (contents(f.cipher) != "cipher")
        std::abort();
    int kept = 0;
    for (const std::string& e : folder_entries(f.inner))
        kept += contents(f.inner + "/" + e) == user_bytes;
    if (kept < 1)
        std::abort();
    return 0;
}
