// Random inputs compared with independent implementations: Bouncy Castle for
// Skein and Threefish, @dashevo/x11-hash-js for JH-512. Each tool starts once
// and answers a batch of inputs.
#include <gtest/gtest.h>

#include <sstream>

#include "primitives/jh.h"
#include "primitives/skein.h"
#include "primitives/threefish.h"
#include "tests/primitives/vectors.h"
#include "tests/support/test_util.h"

namespace {

const char bcprov_jar[] = "/usr/share/java/bcprov.jar";

// Climbs two levels from the test data directory, so it depends on that directory staying at this
// depth. Both tests build their tool paths from it.
std::string source_root()
{
    return test_data("../..");
}

// Blank lines are dropped, so a trailing newline never counts as an answer. Callers compare the
// size of the result with the size of their batch.
std::vector<std::string> answer_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Runs a tool on the batch and returns its answer lines.
std::vector<std::string> run_batch(const std::string& command, const std::string& input)
{
    temp_dir dir;
    write_bytes(dir.file("input.txt"), input);
    // Starts as a failure value, so the check below passes only if a zero status was really
    // stored.
    int status = -1;
    const std::string out = run_command(command + " < '" + dir.file("input.txt") + "' 2>/dev/null", &status);
    // An ASSERT cannot be used in a function that returns a value. After a failure the caller's
    // own size check stops the test.
    EXPECT_EQ(status, 0) << command;
    return answer_lines(out);
}

// The tools read fields separated by spaces, where an empty key or message would vanish, so a dash
// holds its place.
std::string hex_or_dash(const bytes& b)
{
    return b.empty() ? "-" : to_hex(b);
}

// The file hashes feed 4000-byte chunks; do the same here.
bytes skein_chunked(unsigned state, unsigned out_bits, const bytes& key, const bytes& msg)
{
    skein_ctx c;
    skein_ctx_prepare(&c, state);
    // An empty key selects plain hashing, so a MAC with a zero-length key cannot be requested
    // here.
    if (key.empty())
        skein_init(&c, out_bits);
    else
        skein_mac_init(&c, key.data(), key.size(), out_bits);
    // An empty message makes no update call at all. 4000 is 31 * 128 + 32, so with a 128-byte
    // state the second chunk starts in the middle of a block.
    for (size_t at = 0; at < msg.size(); at += 4000)
        skein_update(&c, msg.data() + at, std::min<size_t>(4000, msg.size() - at));
    // Rounds up to whole bytes: 1032 bits give 129.
    bytes out((out_bits + 7) / 8);
    skein_final(&c, out.data());
    return out;
}

// The values sit on and beside the 64-byte and 128-byte block edges and the 4000-byte chunk edge.
const size_t message_lengths[] = {0, 1, 31, 63, 64, 65, 127, 128, 129, 255, 256, 1000,
                                  3999, 4000, 4001, 8000, 8032, 12345, 40000, 65536};

} // namespace

TEST(crosscheck, skein_and_threefish_with_bouncy_castle)
{
    if (!have_command("java") || !file_exists(bcprov_jar)) GTEST_SKIP() << "java or Bouncy Castle not installed";

    struct skein_case {
        unsigned state, out_bits;
        bytes key, msg;
    };
    std::vector<skein_case> skein_cases;
    uint32_t seed = 1;
    for (size_t len : message_lengths) skein_cases.push_back({1024, 1024, {}, random_bytes(len, seed++)});
    // Keys just below, at and above the 128-byte state, plus one spanning three blocks. Braced
    // initializers are evaluated left to right, so the key takes the lower seed.
    for (size_t key_len : {16, 64, 127, 128, 129, 300})
        for (size_t len : {0, 200, 4000, 9999})
            skein_cases.push_back({1024, 1024, random_bytes(key_len, seed++), random_bytes(len, seed++)});
    for (unsigned state : {256u, 512u}) {
        // 1032 bits exceed both state sizes, so that output needs several output blocks.
        for (unsigned out_bits : {8u, 160u, 256u, 512u, 1032u}) {
            // Of these sizes only 1032 is divisible by 3, so it runs without a key and the other
            // four use 32 bytes.
            const size_t key_len = out_bits % 3 ? 32 : 0;
            skein_cases.push_back({state, out_bits, random_bytes(key_len, seed), random_bytes(777, seed + 1)});
            seed += 2;
        }
    }

    struct tf_case {
        unsigned bits;
        bytes key, tweak, block;
    };
    std::vector<tf_case> tf_cases;
    for (unsigned bits : {256u, 512u, 1024u})
        for (int i = 0; i < 16; ++i, seed += 3)
            tf_cases.push_back({bits, random_bytes(bits / 8, seed), random_bytes(16, seed + 1),
                                random_bytes(bits / 8, seed + 2)});

    std::string input;
    for (const auto& c : skein_cases)
        input += "skein " + std::to_string(c.state) + " " + std::to_string(c.out_bits) + " " + hex_or_dash(c.key) +
                 " " + hex_or_dash(c.msg) + "\n";
    for (const auto& c : tf_cases)
        input += "tf " + std::to_string(c.bits) + " " + to_hex(c.key) + " " + to_hex(c.tweak) + " " +
                 to_hex(c.block) + "\n";
    const auto answers = run_batch(std::string("java -cp ") + bcprov_jar + " '" + source_root() +
                                       "/tests/primitives/BcCrossCheck.java'",
                                   input);
    // Must be fatal, because the loops below index answers without checking bounds.
    ASSERT_EQ(answers.size(), skein_cases.size() + tf_cases.size());

    // Runs on through both loops, which must therefore visit the cases in the order they were
    // written to the input.
    size_t i = 0;
    for (const auto& c : skein_cases) {
        EXPECT_EQ(to_hex(skein_chunked(c.state, c.out_bits, c.key, c.msg)), answers[i++])
            << "Skein-" << c.state << "-" << c.out_bits << " key " << c.key.size() << " msg " << c.msg.size();
    }
    for (const auto& c : tf_cases) {
        threefish_key k;
        // The le_words temporaries die at the end of this statement, so their pointers are valid
        // only during the call.
        threefish_set_key(&k, c.bits, le_words(c.key).data(), le_words(c.tweak).data());
        bytes out(c.block.size()), back(c.block.size());
        threefish_encrypt_block_bytes(&k, c.block.data(), out.data());
        EXPECT_EQ(to_hex(out), answers[i++]) << "Threefish-" << c.bits;
        // Decryption is checked by round trip only; Bouncy Castle's answer covers the encryption.
        threefish_decrypt_block_bytes(&k, out.data(), back.data());
        EXPECT_EQ(back, c.block);
    }
}

TEST(crosscheck, jh512_with_x11_hash_js)
{
    const std::string modules = source_root() + "/build-tools/node/node_modules";
    if (!have_command("node") || !file_exists(modules + "/@dashevo/x11-hash-js"))
        GTEST_SKIP() << "node or @dashevo/x11-hash-js not installed (bash scripts/install-deps)";

    std::vector<bytes> messages;
    uint32_t seed = 500;
    for (size_t len : message_lengths) messages.push_back(random_bytes(len, seed++));
    std::string input;
    for (const auto& m : messages) input += hex_or_dash(m) + "\n";
    // NODE_PATH lets the script find the package, since no directory above the script holds that
    // node_modules.
    const auto answers = run_batch("NODE_PATH='" + modules + "' node '" + source_root() +
                                       "/tests/primitives/jh_crosscheck.js'",
                                   input);
    ASSERT_EQ(answers.size(), messages.size());

    // Every form of E8 this build and processor have; the fastest is chosen again after.
    int forms_run = 0;
    // The tool's answers are computed once and serve for each form. A form that jh_use_form
    // refuses is skipped.
    for (jh_form form :
         {jh_form::portable, jh_form::sse2, jh_form::avx512, jh_form::avx512_gfni, jh_form::avx512_vbmi}) {
        if (!jh_use_form(form))
            continue;
        ++forms_run;
        for (size_t i = 0; i < messages.size(); ++i) {
            const bytes& m = messages[i];
            jh_state s;
            jh_init(&s, 512);
            // jh_update takes its length in bits, so a full chunk is passed as 32000.
            for (size_t at = 0; at < m.size(); at += 4000)
                jh_update(&s, m.data() + at, 8 * uint64_t(std::min<size_t>(4000, m.size() - at)));
            bytes out(64);
            jh_final(&s, out.data());
            EXPECT_EQ(to_hex(out), answers[i]) << "JH-512 of " << m.size() << " bytes, form " << int(form);
        }
    }
    // Fails if each form was refused, which would otherwise pass with nothing compared. The checks
    // since the form was switched are nonfatal, so a mismatch still reaches the reset below.
    EXPECT_GE(forms_run, 1);
    jh_use_fastest_form();
}
