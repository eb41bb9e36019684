// Both header readers on arbitrary bytes: the "_cph" and "_ciph" token
// readers on the bytes as a header, and the whole decipherers on the bytes as
// a cipher file. Every token must keep within its width, and a refusal must
// leave no output.
#include "filecipher/formats/ciph_file.h"
#include "filecipher/formats/header_cipher_file.h"
#include "fuzz/fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
const unsigned char key[] = "header reader fuzzing key, sixty-four bytes long for the session";

struct fixture {
    std::string dir, cipher, plain;
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-header-XXXXXX";
        dir = mkdtemp(tmpl);
        cipher = dir + "/list_ciph";
        plain = dir + "/list";
        quiet_messages();
    }
    ~fixture()
    {
        std::remove(cipher.c_str());
        std::remove(plain.c_str());
        rmdir(dir.c_str());
    }
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture f;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    cph_header cph;
    if (read_cph_header(bytes, cph) == cph_read::ok)
        check(cph.algo.size() <= 400 && cph.mac_token.size() <= 10 && cph.mac_hash.size() <= 400 &&
              cph.mac_value.size() <= 2000 && cph.nonce.size() <= 2000);
    ciph_header ciph;
    const bool ciph_ok = read_ciph_header(bytes, ciph) == ciph_read::ok;
    if (ciph_ok)
        check(ciph.salt.size() <= 400 && ciph.algo.size() <= 400 && ciph.domain.size() <= 400 &&
              ciph.mac_value.size() <= 1000 && ciph.nonce.size() <= 1000 && ciph.plsc.size() <= 1000 &&
              ciph.stretch >= 0 && ciph.stretch <= 800);

    FILE* out = std::fopen(f.cipher.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    std::remove(f.plain.c_str());
    // Without the key's MAC nothing may be written.
    if (decipher_ciph_file(f.cipher, f.plain, key, 64, "G_wrb_8y", 0, 1) != 0)
        check(access(f.plain.c_str(), F_OK) != 0);
    std::remove(f.plain.c_str());
    // The passphrase reader only where stretching stays cheap.
    if (ciph_ok && ciph.stretch <= 1) {
        ciph_decipher_request r;
        r.path = f.cipher;
        r.passphrase = "fuzz";
        if (!ciph_decipher(r))
            check(access(f.plain.c_str(), F_OK) != 0);
        std::remove(f.plain.c_str());
    }
    return 0;
}
