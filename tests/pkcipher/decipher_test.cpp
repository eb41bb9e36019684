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

namespace {

// One damaged file per case and road, each ending with its message and
// leaving the folder as it was, or (where the format cannot notice) with a
// restored file that differs.
enum class expect { fail, differ, either };

struct road_case {
    const char* name;
    const char* algo;
    bool capped;
};

struct damage_case {
    const char* what;
    // The damaged bytes from the good ones; body: where the body begins.
    std::function<std::string(const std::string& good, size_t header_start, size_t body)> damage;
    bool capped_only;
    expect block, stream;
    const char* block_end; // the last message recorded (empty: not checked)
    const char* stream_end;
};

std::string cut(const std::string& s, size_t n)
{
    return s.substr(0, std::min(n, s.size()));
}

std::string flip(std::string s, size_t at, unsigned char bits = 1)
{
    if (at < s.size())
        s[at] = char(s[at] ^ bits);
    return s;
}

} // namespace

TEST(DecipherDamage, EachRoadEndsWithItsMessage)
{
    decipher_session session;
    key_pair me, other("someone_else");
    message_log log;
    scripted_answers answers;
    answers.install();
    const std::string password = "the cap word";
    const road_case roads[] = {{"block plain", "aes", false},
                               {"block capped", "aes", true},
                               {"stream plain", "G_wrb_8y", false},
                               {"stream capped", "G_wrb_8y", true}};
    const char* aborted = "T3:Aborted, Do nothing!";
    const char* block_fail = "N:Could not decipher file";
    const char* stream_fail = "T3:Could not decipher, aborting";
    // The name token starts after the 30 lead bytes and " fnam: ", behind the stream's 480-byte IV block.
    const size_t stream_token = 480 + 30 + 7;
    const std::vector<damage_case> cases = {
        {"cut inside the header", [](const std::string& g, size_t h, size_t) { return cut(g, h + 20); }, false,
         expect::fail, expect::fail, aborted, aborted},
        {"cut after the end mark", [](const std::string& g, size_t, size_t b) { return cut(g, b); }, false,
         expect::fail, expect::fail, block_fail, stream_fail},
        {"cut inside the metainfo block",
         [&](const std::string& g, size_t, size_t b) { return cut(g, b + 480 + 20); }, false, expect::fail,
         expect::fail, block_fail, stream_fail},
        {"cut mid-body", [](const std::string& g, size_t, size_t b) { return cut(g, b + (g.size() - b) / 2); },
         false, expect::fail, expect::differ, block_fail, ""},
        {"cut the last byte", [](const std::string& g, size_t, size_t) { return cut(g, g.size() - 1); }, false,
         expect::fail, expect::differ, block_fail, ""},
        {"a flipped header byte",
         [](const std::string& g, size_t h, size_t b) {
             // A digit of Bx: the point leaves the curve.
             const size_t bx = std::string(g.data() + h, b - h).find("Bx: ");
             return flip(g, h + (bx == std::string::npos ? 40 : bx + 6));
         },
         false, expect::fail, expect::fail, aborted, aborted},
        {"a flipped cap byte", [](const std::string& g, size_t, size_t) { return flip(g, 300); }, true,
         expect::fail, expect::fail, aborted, aborted},
        {"a flipped metainfo byte",
         [&](const std::string& g, size_t, size_t b) { return flip(g, b + stream_token + 1); }, false,
         expect::either, expect::differ, "", ""},
        {"a flipped body byte", [](const std::string& g, size_t, size_t) { return flip(g, g.size() - 50); }, false,
         expect::differ, expect::differ, "", ""},
    };
    for (const road_case& road : roads) {
        for (const damage_case& c : cases) {
            if (c.capped_only && !road.capped)
                continue;
            SCOPED_TRACE(std::string(road.name) + ": " + c.what);
            folders f;
            const std::string plain = f.src.file("doc_ument.bin");
            const std::string bytes = plain_bytes(4096, 7);
            write_bytes(plain, bytes);
            const std::string cipher = f.out.file("c1");
            cipher_options o;
            o.algo = road.algo;
            o.cap = road.capped ? wide(password) : wxString();
            ASSERT_TRUE(write_cipher_file(plain, cipher, me.a, f.scratch.path(), o));
            const std::string good = read_bytes(cipher);
            // Where the header and the body begin.
            size_t header_start = road.capped ? 768 : 0, body = 0;
            if (road.capped) {
                int at = 0;
                temp_dir snip;
                stdout_capture quiet;
                ASSERT_TRUE(decap_file(wide(password), wide(cipher), wide(snip.file("s")), "X:", me.a, at, false, true,
                                       false));
                body = size_t(at);
            } else {
                body = good.find("X:") + 2;
            }
            const std::string bad = c.damage(good, header_start, body);
            ASSERT_NE(bad, good);
            write_bytes(cipher, bad);
            me.use();
            answers.caps.clear();
            answers.yes_no.clear();
            if (road.capped)
                answers.caps = {{wide(password), false}, {"", false}};
            else
                answers.caps = {{"", false}};
            log.clear();
            decipher_state s;
            bool ok;
            {
                stdout_capture quiet;
                ok = do_decipher(s, wide(cipher), false);
            }
            const bool block = std::string(road.algo) == "aes";
            const expect e = block ? c.block : c.stream;
            const char* end = block ? c.block_end : c.stream_end;
            const std::vector<std::string> left = entries(f.out.path());
            EXPECT_EQ(read_bytes(cipher), bad);
            if (e == expect::fail || (e == expect::either && left.size() == 1)) {
                EXPECT_FALSE(ok) << log.all();
                EXPECT_EQ(left, (std::vector<std::string>{"c1"})) << log.all();
            } else {
                // The damage went unnoticed: one file, not the original.
                ASSERT_EQ(left.size(), 2u) << log.all();
                const std::string name = left[0] == "c1" ? left[1] : left[0];
                EXPECT_FALSE(name == "doc_ument.bin" && read_bytes(f.out.file(name)) == bytes);
            }
            if (*end) {
                ASSERT_FALSE(log.lines().empty());
                EXPECT_EQ(log.lines().back(), end) << log.all();
            }
        }
        // Wrong private key, wrong cap password, header point off the curve or neutral.
        struct key_case {
            const char* what;
            bool capped_only;
            int point; // 0 k*A, 1 off the curve, 2 neutral
            bool wrong_key, wrong_password;
        };
        const key_case key_cases[] = {{"wrong private key", false, 0, true, false},
                                      {"wrong cap password", true, 0, false, true},
                                      {"header point off the curve", false, 1, false, false},
                                      {"header point neutral", false, 2, false, false}};
        for (const key_case& k : key_cases) {
            if (k.capped_only && !road.capped)
                continue;
            SCOPED_TRACE(std::string(road.name) + ": " + k.what);
            folders f;
            const std::string plain = f.src.file("doc_ument.bin");
            write_bytes(plain, plain_bytes(4096, 8));
            const std::string cipher = f.out.file("c1");
            cipher_options o;
            o.algo = road.algo;
            o.cap = road.capped ? wide(password) : wxString();
            ellpoint off(me.a);
            if (k.point == 1)
                off.y.increment();
            if (k.point == 2)
                off.set_neutral();
            if (k.point)
                o.header_point = &off;
            ASSERT_TRUE(write_cipher_file(plain, cipher, me.a, f.scratch.path(), o));
            const std::string good = read_bytes(cipher);
            (k.wrong_key ? other : me).use();
            answers.caps.clear();
            answers.yes_no = {false, false};
            if (road.capped)
                answers.caps = {{wide(k.wrong_password ? std::string("not the word") : password), false}, {"", false}};
            else
                answers.caps = {{"", false}};
            log.clear();
            decipher_state s;
            bool ok;
            {
                stdout_capture quiet;
                ok = do_decipher(s, wide(cipher), false);
            }
            EXPECT_FALSE(ok) << log.all();
            EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"c1"})) << log.all();
            EXPECT_EQ(read_bytes(cipher), good);
            const bool block = std::string(road.algo) == "aes";
            ASSERT_FALSE(log.lines().empty());
            EXPECT_EQ(log.lines().back(), k.wrong_key ? (block ? block_fail : stream_fail) : aborted) << log.all();
            if (k.point)
                EXPECT_TRUE(log.has("N:B not in elliptic curve\nmust load other domain!")) << log.all();
        }
    }
}
