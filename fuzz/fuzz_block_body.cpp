// The block-mode body reader on arbitrary bytes: as a whole cipher file, and
// as the plain text of a first block enciphered under the real key (so that
// forged, absurd and truncated size headers reach the layout checks), with
// the remaining bytes as the rest of the body. A refusal must leave no file.
#include "filecipher/modes/block_body.h"
#include "filecipher/decipher_file.h"
#include "fuzz/fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {
const unsigned char key[] = "block body fuzzing key";
const int key_len = sizeof key - 1;

struct cipher_case {
    const char* name;
    int h;
};
const cipher_case cases[] = {{"Csqdjv_3_7", 26}, {"Tolvas_l", 26}, {"aes", 16}, {"Tolvas_lc", 32}};

struct fixture {
    std::string dir, cipher, plain;
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-block-XXXXXX";
        dir = mkdtemp(tmpl);
        cipher = dir + "/body_c3";
        plain = dir + "/body";
        quiet_messages();
    }
    ~fixture()
    {
        std::remove(cipher.c_str());
        std::remove(plain.c_str());
        rmdir(dir.c_str());
    }
    // Only the cipher file, and the plaintext after a success, may be there.
    int entries() const { return visible_entries(dir); }
};

void write_file(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void run(fixture& fx, const cipher_case& c, const std::string& body, bool cbc)
{
    write_file(fx.cipher, body);
    const bool ok = decipher_file(0, fx.cipher, fx.plain, key, key_len, 4, 2, c.h, cbc ? 1 : 0, c.name, false);
    if (!ok && (access(fx.plain.c_str(), F_OK) == 0 || fx.entries() != 1))
        std::abort(); // a refusal left a file behind
    if (ok && fx.entries() != 2)
        std::abort();
    std::remove(fx.plain.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture fx;
    if (size == 0)
        return 0;
    const cipher_case& c = cases[data[0] % (sizeof cases / sizeof *cases)];
    const bool cbc = (data[0] >> 2) & 1;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] >> 3) & 1) {
        run(fx, c, rest, cbc);
        return 0;
    }
    // The first block's plain text from the input, enciphered under the key.
    block_engine engine;
    if (!engine.init(c.name, key, key_len, 4, 2, c.h, cbc, false))
        std::abort();
    const size_t b = size_t(engine.block_bytes());
    std::string first = "si3:" + rest.substr(0, b - 4);
    first.resize(b, ' ');
    std::string body = first + rest.substr(std::min(rest.size(), b - 4));
    const size_t whole = body.size() / b;
    if (!engine.encipher(reinterpret_cast<unsigned char*>(&body[0]), whole))
        std::abort();
    run(fx, c, body, cbc);
    return 0;
}
