// The stream cipher readers on arbitrary bytes (any body is a valid body, so
// the point is lengths, offsets and short files): the first byte picks the
// reader, the next four the offset; the rest is the cipher file. Nothing but
// the input and at most one output may be left in the folder.
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/threefish_file.h"
#include "fuzz/fuzz_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <wx/init.h>

namespace {
struct fixture {
    std::string dir, in, out;
    wxInitializer toolkit;
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-stream-XXXXXX";
        dir = mkdtemp(tmpl);
        in = dir + "/body_1c";
        out = dir + "/plain";
        quiet_messages();
    }
    ~fixture()
    {
        std::remove(in.c_str());
        std::remove(out.c_str());
        rmdir(dir.c_str());
    }
    int entries() const { return visible_entries(dir); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture f;
    if (size < 5 || size > 1 << 16)
        return 0;
    const uint8_t pick = data[0];
    const uint32_t offset = (uint32_t(data[1]) | uint32_t(data[2]) << 8) % (size + 64);
    const int e = data[3] & 1 ? 2 : 0;
    std::FILE* file = std::fopen(f.in.c_str(), "wb");
    std::fwrite(data + 5, 1, size - 5, file);
    std::fclose(file);
    const unsigned char key[] = "fuzz key";
    switch (pick % 5) {
    case 0:
        decipher_file_cntmode_mt(offset, f.in, f.out, key, 8, 1, 16, e, "G_wrb_8y", false);
        break;
    case 1:
        decipher_file_cntmode_to(offset, f.in, f.out, key, 8, 1, 2 * (1 + data[4] % 40), e, "flight", false);
        break;
    case 2:
        decipher_file_cntmode_checked(offset, f.in, key, 8, 1, 8, e, "flightx", false);
        break;
    case 3:
        threefish_decipher_file_to(offset, f.in, f.out, key, 8, 0, 128, e, "threefish", false);
        break;
    default:
        decipher_tolvafishfish_to(offset, f.in, f.out, key, 8, 1, 512, e, "chimera", false);
        break;
    }
    // body_1c deciphers into "body" with the checked reader.
    std::remove((f.dir + "/body").c_str());
    if (f.entries() > 2)
        std::abort();
    std::remove(f.out.c_str());
    return 0;
}
