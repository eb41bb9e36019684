// The file digests against outside tools over one table of files: each tool
// runs once for the whole table so the test stays fast.
#include "bignum/longnumber.h"
#include "hashing/file_digests.h"
#include "primitives/jh.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Pairs a file and offset, as the wrappers take them, with a second file holding only the bytes
// after that offset. Tools that know no offset hash the second one, and both must give the same
// digest.
struct digest_case {
    std::string path;
    uint32_t offset;
    std::string body_path;  // the bytes after the offset, for the command-line tools
};

// Empty, one byte, around the SHA, JH and Skein block sizes and the 1,024- and
// 4,000-byte steps, 8,000 bytes and 1 MiB; each without and with an offset.
class digest_table : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share these files and must leave
    // them unchanged. Sixteen sizes with two offsets give 32 pairs; offset 7 does not fit sizes 0
    // and 1, which leaves 30 cases.
    static void SetUpTestSuite()
    {
        dir = new temp_dir;
        const size_t sizes[] = {0, 1, 63, 64, 65, 127, 128, 129, 1023, 1024, 1025, 3999, 4000, 4001, 8000, 1 << 20};
        int i = 0;
        for (size_t n : sizes) {
            const std::string bytes = pattern_bytes(n, uint32_t(n + 7));
            const std::string path = dir->file("f" + std::to_string(i++));
            write_bytes(path, bytes);
            for (uint32_t off : {0u, 7u}) {
                // substr throws when its start lies beyond the end, so such pairs are left out. An
                // offset equal to the size would be allowed.
                if (off > n)
                    continue;
                // The count before the push serves as the index of the new case, so no two body
                // files share a name.
                const std::string body = dir->file("body" + std::to_string(cases.size()));
                write_bytes(body, bytes.substr(off));
                cases.push_back({path, off, body});
            }
        }
    }
    static void TearDownTestSuite()
    {
        // The vector is static and survives the suite. Without clearing it, a repeated run in one
        // process would append new rows to old ones whose directory object is gone.
        cases.clear();
        delete dir;
    }
    // Keeps the order of the cases, because the tests match answer i to case i. An empty key asks
    // for the plain hash.
    static std::vector<ref_request> requests(const std::string& key_hex = std::string())
    {
        std::vector<ref_request> out;
        for (const auto& c : cases)
            out.push_back({c.path, c.offset, key_hex});
        return out;
    }
    static std::vector<std::string> bodies()
    {
        std::vector<std::string> out;
        for (const auto& c : cases)
            out.push_back(c.body_path);
        return out;
    }

    // Google Test makes a new fixture object for each test, so the shared table has to be static.
    static temp_dir* dir;
    static std::vector<digest_case> cases;
};
temp_dir* digest_table::dir = nullptr;
std::vector<digest_case> digest_table::cases;

std::string case_name(const digest_case& c)
{
    return c.path + " offset " + std::to_string(c.offset);
}

} // namespace

TEST_F(digest_table, sha256_and_sha512_equal_sha256sum_and_sha512sum)
{
    if (!have_command("sha256sum") || !have_command("sha512sum"))
        GTEST_SKIP() << "sha256sum/sha512sum not installed";
    const auto want256 = sha_reference("sha256sum", bodies());
    const auto want512 = sha_reference("sha512sum", bodies());
    // The loop indexes the answers by case, so a tool that returned too few must stop the test
    // here.
    ASSERT_EQ(want256.size(), cases.size());
    ASSERT_EQ(want512.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        longnumber h(8);
        ASSERT_TRUE(sha2_file_to_lonu(h, cases[i].path, 256, true, cases[i].offset)) << case_name(cases[i]);
        // Reads a fixed 32 bytes instead of the number's length, which would drop trailing zero
        // bytes of the digest. The same number is then reused for SHA-512, so the wrapper must
        // replace the earlier value completely.
        EXPECT_EQ(to_hex(digit_bytes(h, 32)), want256[i]) << case_name(cases[i]);
        ASSERT_TRUE(sha2_file_to_lonu(h, cases[i].path, 512, true, cases[i].offset)) << case_name(cases[i]);
        EXPECT_EQ(to_hex(digit_bytes(h, 64)), want512[i]) << case_name(cases[i]);
    }
}

// The HMAC is over the file's digest, keyed with the key number's whole buffer.
TEST_F(digest_table, hmac_equals_openssl_mac_over_the_digest)
{
    if (!have_command("openssl") || !have_command("sha256sum"))
        GTEST_SKIP() << "openssl not installed";
    struct key_case {
        uint32_t capacity;
        std::string value;
    };
    // Within the hash's block size, and one larger (the whole buffer is hashed first).
    const key_case keys[] = {{40, pattern_bytes(20, 3)}, {200, pattern_bytes(150, 4)}};
    // Counted from the end of the table: the last four rows are 8,000 bytes and 1 MiB, each with
    // offsets 0 and 7, so of 30 rows this is index 27. Adding a size at the end would select
    // another row.
    const digest_case& c = cases[cases.size() - 3];  // 8,000 bytes, offset 7
    for (const key_case& k : keys) {
        longnumber key(8);
        ASSERT_TRUE(key.from_bytes(reinterpret_cast<const unsigned char*>(k.value.data()), int(k.value.size())));
        // Widens the buffer with zeros beyond the value: 20 bytes become 40, and 150 become 200.
        // HMAC pads a short key with zeros anyway, so only the 200-byte key, hashed first because
        // it exceeds the blocks of 64 and 128 bytes, shows that the zeros belong to the key.
        ASSERT_TRUE(key.resize(k.capacity, 0));
        const std::string whole_key = digit_bytes(key, k.capacity);
        for (int bits : {256, 512}) {
            const std::string tool = bits == 256 ? "sha256sum" : "sha512sum";
            // Turned back from hex, since the MAC runs over the 32 or 64 raw digest bytes and not
            // over their text.
            const std::string digest = from_hex(sha_reference(tool, {c.body_path}).at(0));
            const std::string digest_file = dir->file("digest");
            write_bytes(digest_file, digest);
            const std::string want = run_command("openssl mac -digest " + std::string(bits == 256 ? "SHA256" : "SHA512") +
                                                 " -macopt hexkey:" + to_hex(whole_key) + " -in " + digest_file +
                                                 " HMAC 2>/dev/null");
            longnumber mac(8);
            ASSERT_TRUE(sha2_hmac_file_to_lonu(mac, c.path, key, bits, true, c.offset));
            EXPECT_EQ(mac.capacity, bits == 256 ? 34u : 66u);
            // openssl prints capitals, so the own value is raised to the same case before
            // comparing. The tool's output is cut at the first line end; empty output stays empty
            // and fails the comparison.
            std::string got = to_hex(digit_bytes(mac, size_t(bits / 8)));
            for (auto& ch : got)
                ch = char(toupper(ch));
            EXPECT_EQ(got, want.substr(0, want.find_first_of("\r\n"))) << bits << " capacity " << k.capacity;
        }
    }
}

TEST_F(digest_table, skein_and_skein_mac_equal_bouncy_castle)
{
    if (!have_bouncy_castle())
        GTEST_SKIP() << "java with Bouncy Castle not installed";
    const std::string key = pattern_bytes(37, 9);  // SkeinMac takes keys of 16 bytes or more
    std::vector<ref_request> batch = requests();
    const std::vector<ref_request> keyed = requests(to_hex(key));
    // Plain requests first, keyed ones after them, so one start of the tool serves both. With 30
    // cases the plain answer of case i is at i and the keyed one at 30 + i.
    batch.insert(batch.end(), keyed.begin(), keyed.end());
    const auto want = skein_reference(batch);
    ASSERT_EQ(want.size(), 2 * cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        longnumber h(8);
        ASSERT_TRUE(skein_file_to_lonu(h, cases[i].path, true, cases[i].offset)) << case_name(cases[i]);
        EXPECT_EQ(to_hex(digit_bytes(h, 128)), want[i]) << case_name(cases[i]);
        ASSERT_TRUE(skein_mac_file_to_lonu(h, cases[i].path, uint32_t(key.size()),
                                           reinterpret_cast<const unsigned char*>(key.data()), true, cases[i].offset))
            << case_name(cases[i]);
        EXPECT_EQ(to_hex(digit_bytes(h, 128)), want[cases.size() + i]) << case_name(cases[i]);
    }
}

// The JavaScript reference is slow: it takes the files up to 8,000 bytes; the
// 1 MiB file is checked against the one-shot JH over the same bytes.
TEST_F(digest_table, jh512_equals_x11_hash_js)
{
    if (jh_reference_module().empty())
        GTEST_SKIP() << "node with @dashevo/x11-hash-js not installed (scripts/install-deps)";
    std::vector<ref_request> batch;
    // Selects by the size of the whole file, not of the body, so the 1 MiB file drops out with
    // both its offsets and 28 of the 30 cases remain.
    for (const auto& r : requests())
        if (read_bytes(r.path).size() <= 8000)
            batch.push_back(r);
    const auto want = jh_reference(batch);
    ASSERT_EQ(want.size(), batch.size());
    // Guards the selection: if it ever dropped nearly everything, the loop would pass without
    // comparing much.
    ASSERT_GT(batch.size(), 20u);
    for (size_t i = 0; i < batch.size(); ++i) {
        longnumber h(8);
        ASSERT_TRUE(jh_file_to_lonu(h, batch[i].path, 512, true, uint32_t(batch[i].offset))) << batch[i].path;
        EXPECT_EQ(to_hex(digit_bytes(h, 64)), want[i]) << batch[i].path << " offset " << batch[i].offset;
    }
}

TEST_F(digest_table, jh512_of_a_large_file_equals_the_one_shot_hash)
{
    for (const auto& c : cases) {
        const std::string bytes = read_bytes(c.path).substr(c.offset);
        // Only the two 1 MiB rows get past this; the next largest file has 8,000 bytes.
        if (bytes.size() < 100000)
            continue;
        unsigned char want[64];
        // The length is given in bits, 1,048,576 * 8 = 8,388,608 for the row without an offset. It
        // is widened to 64 bits before multiplying.
        ASSERT_EQ(jh_hash(512, reinterpret_cast<const unsigned char*>(bytes.data()), uint64_t(bytes.size()) * 8, want), 0);
        longnumber h(8);
        ASSERT_TRUE(jh_file_to_lonu(h, c.path, 512, true, c.offset));
        EXPECT_EQ(to_hex(digit_bytes(h, 64)), to_hex(std::string(reinterpret_cast<char*>(want), 64))) << case_name(c);
    }
}
