// The MAC-file reader on arbitrary bytes: the field reader alone, the whole
// check against a small document with the bytes as the MAC file, and with the
// bytes as the MAC text of a well-formed file (names picked by the first byte),
// checked with the system's names and with the names it holds.
#include "bignum/longnumber.h"
#include "hashing/mac_file.h"
#include "fuzz/fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
struct fixture {
    std::string dir;
    std::string doc;
    std::string mac;
    longnumber key{8};
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-mac-XXXXXX";
        dir = mkdtemp(tmpl);
        doc = dir + "/doc";
        mac = doc + ".mac";
        std::FILE* f = std::fopen(doc.c_str(), "wb");
        std::fputs("a small guarded document", f);
        std::fclose(f);
        key.setint(0x5eed1234);
        quiet_messages();
    }
    ~fixture()
    {
        std::remove(mac.c_str());
        std::remove(doc.c_str());
        rmdir(dir.c_str());
    }
};

bool check_text(const fixture& fx, const std::string& text, const char* hash = "sha4",
                const char* cipher = "Uqvjhc_j8")
{
    std::FILE* out = std::fopen(fx.mac.c_str(), "wb");
    if (!out)
        return false;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    wxString path = fx.mac;
    return check_mac_file(fx.key, fx.doc, path, hash, cipher, false);
}

// Names the system writes and a few it must refuse, so that the structured
// form reaches the hash, the transform and the comparison.
const char* const hash_names[] = {"sha4", "sha2", "Tolvas_o2", "Tolvas_lb", "JH", "Csqdjv_3_7", "skein", ""};
const char* const cipher_names[] = {"Uqvjhc_j8", "Tolvas_4", "chimera", "sha4", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture fx;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (std::FILE* in = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "r")) {
        mac_fields fields;
        read_mac_fields(in, fields);
        std::fclose(in);
    }
    // The bytes as a whole MAC file.
    check_text(fx, bytes);
    // The bytes as the three values of a well-formed file: the first byte
    // picks the names, the rest is the MAC text.
    if (size > 0) {
        const char* hash = hash_names[data[0] % (sizeof hash_names / sizeof *hash_names)];
        const char* cipher = cipher_names[(data[0] >> 3) % (sizeof cipher_names / sizeof *cipher_names)];
        const std::string text = "MAC: " + bytes.substr(1) + " \nh_algo: " + hash + " \nc_algo: " + cipher + " \n";
        check_text(fx, text);
        // Expecting the names it holds, the check goes on to the computation.
        check_text(fx, text, hash, cipher);
    }
    return 0;
}
