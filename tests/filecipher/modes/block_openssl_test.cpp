// "aes" bodies against openssl: with chaining a body is AES-256-CBC without
// padding under key E[16..47] and IV E[0..15]; without, AES-256-ECB.
#include "filecipher/decipher_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/modes/key_development.h"
#include "tests/filecipher/block_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Checks "aes" bodies in both directions with the openssl command, and skips if that isn't
// installed. The key and IV are cut from the developed bytes E once, then used for every size with
// chaining on and off. A body from encipher_file is opened by openssl and its layout checked; then
// a stream built by hand is enciphered by openssl and must come back through decipher_file.
struct aes_params {
    std::string key_hex, iv_hex;
};

aes_params params_for(const std::vector<unsigned char>& key)
{
    block_keys keys;
    EXPECT_TRUE(develop_block_keys("aes", key.data(), int(key.size()), 8, keys));
    EXPECT_EQ(keys.extra.size(), 48u);
    EXPECT_TRUE(keys.k_prime.empty());
    return {to_hex(keys.extra.data() + 16, 32), to_hex(keys.extra.data(), 16)};
}

// The stream already fills whole blocks, so -nopad keeps openssl from adding or expecting padding
// of its own. The IV is passed for CBC only, since ECB has none. Error output is joined to the
// normal output so that a failure shows it.
std::string openssl(const std::string& mode, bool decrypt, const aes_params& p, const std::string& in,
                    const std::string& out)
{
    std::string cmd = "openssl enc -" + mode + " -nopad " + (decrypt ? "-d " : "") + "-K " + p.key_hex;
    if (mode == "aes-256-cbc")
        cmd += " -iv " + p.iv_hex;
    cmd += " -in '" + in + "' -out '" + out + "' 2>&1";
    int status = -1;
    const std::string said = run_command(cmd, &status);
    EXPECT_EQ(status, 0) << said;
    return said;
}

} // namespace

TEST(aes_body, openssl_reads_and_writes_the_body)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "openssl not installed";
    temp_dir dir;
    const auto key = test_key(64);
    const aes_params p = params_for(key);
    for (int chaining : {1, 0}) {
        const std::string mode = chaining ? "aes-256-cbc" : "aes-256-ecb";
        // Sizes 14 and 15 lie on either side of a block edge: 14 + 50 is exactly 64, while 15 + 50
        // needs 80.
        for (size_t size : {size_t(0), size_t(1), size_t(14), size_t(15), size_t(4096 + 3), size_t(100000)}) {
            const std::string plain = dir.file("plain"), stream = dir.file("stream");
            const std::string bytes = pattern(size, unsigned(size));
            write_bytes(plain, bytes);
            ASSERT_TRUE(encipher_file(plain, key.data(), 64, 0, 1, 16, chaining, "aes", false));
            openssl(mode, true, p, plain + "_ae", stream);
            const std::string s = read_bytes(stream);
            const std::string header = "si3:" + std::to_string(size) + " ";
            ASSERT_GE(s.size(), size + 50);
            EXPECT_EQ(s.size() % 16, 0u);
            EXPECT_EQ(s.substr(0, header.size()), header) << mode << " " << size;
            // The payload sits at the very end, with the filler between it and the header.
            EXPECT_EQ(s.substr(s.size() - size), bytes) << mode << " " << size;
            EXPECT_LT(s.size(), size + 50 + 16);

            // A stream made by hand, enciphered by openssl, reads back to its payload.
            std::string hand = "si3:" + std::to_string(size) + " ";
            const size_t total = ((size + 50 + 15) / 16) * 16;
            // For size 0 the total is 64 and the header "si3:0 " takes 6, leaving 58 filler bytes.
            hand += std::string(total - size - hand.size(), '#');
            hand += bytes;
            write_bytes(dir.file("hand"), hand);
            openssl(mode, false, p, dir.file("hand"), dir.file("hand_ae"));
            ASSERT_TRUE(decipher_file(0, dir.file("hand_ae"), dir.file("hand.out"), key.data(), 64, 0, 1, 16,
                                      chaining, "aes", false))
                << mode << " " << size;
            EXPECT_EQ(read_bytes(dir.file("hand.out")), bytes);
        }
    }
}
