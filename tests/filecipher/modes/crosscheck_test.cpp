// "_tf" and "_ff" bodies against Bouncy Castle's Threefish-1024: from the file
// key and tweak it undoes the IV block and makes the counter stream, which
// XORed with the body gives the plaintext. One Java run answers the batch.
#include "core/mixing/develop.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/threefish_file.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// Rebuilds the keystream of Threefish and chimera bodies from an independent Threefish and
// compares it with what the ciphers wrote. The test first enciphers all its cases, then sends one
// line per case to a single Java run. The answers come back in the order of the input, so one
// index runs through the "tf" cases and on into the "ff" cases. A Threefish answer is the whole
// keystream, while a chimera answer still has to be combined with a second stream made here.
const char bcprov_jar[] = "/usr/share/java/bcprov.jar";

const unsigned char* u(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Java's error output is dropped so that only answers are parsed, and empty lines are skipped. The
// caller must compare the number of lines with the number of cases, because a failed run is
// reported here but doesn't stop the test.
std::vector<std::string> run_java(const std::string& input)
{
    temp_dir dir;
    write_bytes(dir.file("input.txt"), input);
    int status = -1;
    const std::string out = run_command("java -cp " + std::string(bcprov_jar) + " '" +
                                            test_data("../filecipher/BcStreamCheck.java") + "' < '" +
                                            dir.file("input.txt") + "' 2>/dev/null",
                                        &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Cuts n bytes out of the developed file key: bytes 0 to 127 are the Threefish key and the 16
// bytes from 128 are the tweak.
std::string file_key_hex(const std::string& key, size_t from, size_t n)
{
    secure_bytes bytes;
    EXPECT_TRUE(threefish_file_key_bytes(u(key), int(key.size()), bytes));
    return to_hex(std::string(reinterpret_cast<const char*>(bytes.data()) + from, n));
}

} // namespace

TEST(stream_crosscheck, threefish_and_chimera_with_bouncy_castle)
{
    if (!have_command("java") || !file_exists(bcprov_jar))
        GTEST_SKIP() << "java or Bouncy Castle not installed";
    temp_dir dir;
    struct tf_case {
        std::string key, plain, body;
        int e;
    };
    struct ff_case {
        std::string key, plain, body, iv, k2;
    };
    std::vector<tf_case> tf;
    std::vector<ff_case> ff;
    uint32_t seed = 100;
    for (size_t keylen : {1, 64, 512}) {
        // The sizes surround the 128-byte block: empty, one byte short, exact, and several with a
        // partial last block, such as 300 = 2 * 128 + 44.
        for (size_t size : {0, 1, 127, 128, 300, 129 * 9, 5000}) {
            for (int e : {2, 0}) {
                // Initialisers in braces are evaluated from left to right, so key and plaintext
                // get the same seeds on every run.
                tf_case c{pattern_bytes(keylen, seed++), pattern_bytes(size, seed++), "", e};
                write_bytes(dir.file("t"), c.plain);
                EXPECT_TRUE(threefish_encipher_file(dir.file("t"), u(c.key), int(c.key.size()), 0, 128, e,
                                                    "threefish", false));
                c.body = read_bytes(dir.file("t_tf"));
                tf.push_back(c);
            }
        }
        for (size_t size : {0, 700, 512 * 3, 4099}) {
            ff_case c{pattern_bytes(keylen, seed++), pattern_bytes(size, seed++), "", "", ""};
            write_bytes(dir.file("f"), c.plain);
            EXPECT_TRUE(encipher_tolvafishfish(dir.file("f"), u(c.key), int(c.key.size()), 1, 512, 2, "chimera", false));
            c.body = read_bytes(dir.file("f_ff"));
            chimera_keyset keys;
            EXPECT_TRUE(chimera_keys(u(c.key), int(c.key.size()), keys));
            c.k2.assign(reinterpret_cast<const char*>(keys.k2.data()), 512);
            c.iv.assign(512, '\0');
            // Undoes the IV block at the head of the body. Java needs only the first 128 bytes of
            // the result, but the second counter below runs over all 512, so the whole block is
            // kept.
            EXPECT_TRUE(chimera_iv_block(iv_direction::backward, 2, keys.k2.data(), u(c.body),
                                         reinterpret_cast<unsigned char*>(&c.iv[0])));
            ff.push_back(c);
        }
    }
    // The wrap: an IV of all 0xFF gives the first block from zero.
    const std::string wrap_key = pattern_bytes(40, 1);
    // This case must stay last in tf, because the loop below knows it by its address. Its body is
    // zeros after the IV, so deciphering yields the bare keystream; the plaintext field only sets
    // the number of blocks, 300 / 128 + 1 = 3.
    tf.push_back({wrap_key, std::string(300, '\0'), std::string(128, '\xff') + std::string(300, '\0'), 0});

    std::string input;
    // One block more than the full ones covers a partial last block, and an empty plaintext still
    // asks for one.
    for (const auto& c : tf)
        input += "tf " + std::to_string(c.e) + " " + file_key_hex(c.key, 0, 128) + " " + file_key_hex(c.key, 128, 16) +
                 " " + to_hex(c.body.substr(0, 128)) + " " + std::to_string(c.plain.size() / 128 + 1) + "\n";
    for (const auto& c : ff)
        input += "ff " + file_key_hex(c.key, 0, 128) + " " + file_key_hex(c.key, 128, 16) + " " +
                 to_hex(c.iv.substr(0, 128)) + " " + std::to_string(c.plain.size() / 512 + 1) + "\n";
    const auto answers = run_java(input);
    // Checked before the loops, which index the answers without a bounds test.
    ASSERT_EQ(answers.size(), tf.size() + ff.size());

    size_t i = 0;
    for (const auto& c : tf) {
        const std::string& a = answers[i++];
        const size_t space = a.find(' ');
        ASSERT_NE(space, std::string::npos);
        const std::string ks = from_hex(a.substr(space + 1));
        if (&c == &tf.back()) {
            // Deciphering the hand-made body gives the stream; its first block is T(0).
            write_bytes(dir.file("w_tf"), c.body);
            ASSERT_TRUE(threefish_decipher_file(0, dir.file("w_tf"), u(c.key), int(c.key.size()), 0, 128, 0,
                                                "threefish", false));
            EXPECT_EQ(to_hex(read_bytes(dir.file("w"))), to_hex(ks.substr(0, 300)));
            continue;
        }
        EXPECT_EQ(to_hex(xor_bytes(c.body.substr(128), ks)), to_hex(c.plain))
            << "key " << c.key.size() << " size " << c.plain.size() << " e " << c.e;
    }
    for (const auto& c : ff) {
        const std::string a = from_hex(answers[i++]);
        // Body XOR plaintext gives the keystream that the cipher really used, to be compared block
        // by block.
        const std::string ks = xor_bytes(c.body.substr(512), c.plain);
        for (size_t j = 0; j * 512 < ks.size(); ++j) {
            // The work area is k2 in the first 512 bytes and the counter in the last 512. The IV
            // put here only fills the space until the counter replaces it.
            std::string work = c.k2 + c.iv;
            // c2 = IV + 1 + j over all 512 bytes.
            stream_counter c2{512};
            c2.set(u(c.iv), 512);
            // The counter is set from the IV afresh for each block, so block 0 uses IV + 1 and
            // block 1 uses IV + 2.
            c2.add(1 + j);
            work.replace(512, 512, reinterpret_cast<const char*>(c2.bytes()), 512);
            ASSERT_TRUE(dev_flight_w(reinterpret_cast<unsigned char*>(&work[0]), 1024, 1));
            // The second half of the mixed area, XORed with Java's 512 bytes for this block, must
            // equal the stream.
            const std::string block = xor_bytes(a.substr(j * 512, 512), work.substr(512));
            const std::string used = ks.substr(j * 512, 512);
            // A last block may be partial: with 700 bytes, block 1 compares only 188.
            EXPECT_EQ(to_hex(used), to_hex(block.substr(0, used.size())))
                << "key " << c.key.size() << " size " << c.plain.size() << " block " << j;
        }
    }
}
