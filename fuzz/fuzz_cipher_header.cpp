// The decipher roads' header reader on arbitrary files: the first byte picks
// the plain form (the file is the header) or the capped one (the file's
// head is decapped "intrinsic" with a fixed point, and the snippet read).
// Nothing may appear in the folder but the input, and a read that succeeds
// must leave a point on the working domain's curve.
#include "ecc/globals.h"
#include "ecc/cap/nada_cap.h"
#include "fuzz/fuzz_util.h"
#include "pkcipher/decipher_state.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace {

struct fixture {
    std::string dir, cipher, snippet;
    wxInitializer toolkit;
    ellpoint own;
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-header-XXXXXX";
        dir = mkdtemp(tmpl);
        cipher = dir + "/c";
        snippet = dir + "/s";
        quiet_messages();
        own.assign(cur_domain.d0);
    }
    ~fixture()
    {
        unlink(cipher.c_str());
        unlink(snippet.c_str());
        rmdir(dir.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture f;
    if (size < 1 || size > 1 << 14)
        return 0;
    std::ofstream(f.cipher, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    decipher_state s;
    bool ok = false;
    if (data[0] & 1) {
        ok = read_header_of(s, wxString::FromUTF8(f.cipher.c_str()));
    } else {
        int offset = 0;
        if (decap_file("intrinsic", wxString::FromUTF8(f.cipher.c_str()), wxString::FromUTF8(f.snippet.c_str()), "X:",
                       f.own, offset, false, true, false)) {
            if (offset < 0 || size_t(offset) > size - 1)
                std::abort();
            ok = read_header_of(s, wxString::FromUTF8(f.snippet.c_str()));
        }
        unlink(f.snippet.c_str());
    }
    if (ok && (s.header_point.neutral || !s.header_point.on_curve(s.work_domain)))
        std::abort();
    if (folder_entries(f.dir) != std::vector<std::string>{"c"})
        std::abort();
    return 0;
}
