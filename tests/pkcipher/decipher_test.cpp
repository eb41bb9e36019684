// "Do Decipher" headless: every cipher and cap through the driver, the
// roads each takes, the key loop, restored names and the compound split.
#include "pkcipher/decipher_driver.h"
#include "pkcipher/decipher_roads.h"
#include "pkcipher/name_search.h"
#include "tests/pkcipher/decipher_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct folders {
    temp_dir src, out, scratch;
};

bool has_line(const message_log& log, const std::string& line)
{
    return log.has(line);
}

} // namespace

TEST(DecipherRoundTrip, EveryCipherCapAndSize)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    scripted_answers answers;
    answers.install();
    struct cap_case {
        const char* cap;
        bool legacy;
    };
    const cap_case caps[] = {{"", false}, {"intrinsic", false}, {"cap pass word", false}, {"old cap word", true}};
    const size_t sizes[] = {0, 1, 4096, size_t(1) << 20};
    unsigned seed = 0;
    // The writer's ten ciphers, and "Tolvas_ld" (written by sign-and-encipher) from the format pieces.
    for (int index = 0; index <= encipher_cipher_count; ++index) {
        const wxString algo = index < encipher_cipher_count ? encipher_cipher_name(index) : wxString("Tolvas_ld");
        const ell_cipher_row& row = *ell_cipher_row_of(algo);
        for (const cap_case& c : caps) {
            for (size_t n : sizes) {
                // The big file and the slow password caps once per cipher, not per size.
                if (n == sizes[3] && std::string(c.cap).size() > 9 && std::string(row.name) != "aes")
                    continue;
                SCOPED_TRACE(std::string(row.name) + " cap '" + c.cap + "' " + std::to_string(n));
                folders f;
                const std::string plain = f.src.file("doc ument.bin");
                const std::string bytes = plain_bytes(n, ++seed);
                write_bytes(plain, bytes);
                const std::string cipher = f.out.file("0123abcd");
                cipher_options o;
                o.algo = row.name;
                o.cap = c.cap;
                o.legacy = c.legacy;
                answers.caps.clear();
                if (index < encipher_cipher_count)
                    ASSERT_TRUE(encipher_with_writer(plain, cipher, me, index, o.cap, o.legacy, answers)) << log.all();
                else
                    ASSERT_TRUE(write_cipher_file(plain, cipher, me.a, f.scratch.path(), o));
                EXPECT_EQ(entries(f.src.path()), (std::vector<std::string>{"doc ument.bin"}));
                const std::string before = read_bytes(cipher);
                const bool password = !o.cap.empty() && o.cap != "intrinsic";
                answers.caps.clear();
                if (password)
                    answers.caps = {{o.cap, c.legacy}};
                answers.cap_shown.clear();
                log.clear();
                decipher_state s;
                ASSERT_TRUE(do_decipher(s, wide(cipher), false)) << log.all();
                EXPECT_EQ(read_bytes(f.out.file("doc_ument.bin")), bytes);
                EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"0123abcd", "doc_ument.bin"}));
                EXPECT_EQ(read_bytes(cipher), before);
                // The road it took.
                const bool block = std::string(row.name).rfind("Tolvas", 0) == 0 || std::string(row.name) == "aes";
                EXPECT_EQ(has_line(log, "T2:Plainfile restored successfully"), block) << log.all();
                EXPECT_EQ(has_line(log, "T4:successfully deciphered!\nPlaintext was put into the\ncipherfile's folder."),
                          !block)
                    << log.all();
                EXPECT_EQ(has_line(log, "T2:Appears to have intrinsic NADA-Cap :-)"), o.cap == "intrinsic");
                EXPECT_EQ(answers.cap_shown, password ? std::vector<std::string>{"intrinsic"}
                                                      : std::vector<std::string>{});
                EXPECT_EQ(has_line(log, "T1:successful decapping!"), password);
                // The body key does not outlive the run.
                EXPECT_EQ(s.body_key.setsize(1), 0u);
            }
        }
    }
}
