// Result codes, capacities, messages and the mended failure paths of the file
// digests and their wrappers.
#include "bignum/longnumber.h"
#include "core/messages.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/own_hashes.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// The explicit length keeps zero bytes inside a digest, so comparing two results compares n bytes
// and does not stop at the first zero.
std::string bytes_of(const unsigned char* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}

} // namespace

TEST(sha_file_from, result_codes)
{
    temp_dir dir;
    const std::string f = dir.file("nine");
    write_bytes(f, "123456789");
    unsigned char out[64];
    EXPECT_EQ(sha2_file_from(dir.file("missing").c_str(), out, 0, 0), 1);
    EXPECT_EQ(sha4_file_from(dir.file("missing").c_str(), out, 0, 0), 1);
    // A negative offset counts as a read failure, with the same code 2 as an offset past the end;
    // code 1 stays reserved for a file that cannot be opened.
    EXPECT_EQ(sha2_file_from(f.c_str(), out, 0, -1), 2);
    // The file holds nine bytes, so 10 is the smallest offset beyond its end.
    EXPECT_EQ(sha2_file_from(f.c_str(), out, 0, 10), 2);
    EXPECT_EQ(sha4_file_from(f.c_str(), out, 0, 10), 2);
    // An offset equal to the size is still valid: it leaves an empty body, and the expected value
    // is the SHA-256 of no input at all. The boundary is therefore 9 accepted, 10 refused.
    ASSERT_EQ(sha2_file_from(f.c_str(), out, 0, 9), 0);
    EXPECT_EQ(to_hex(bytes_of(out, 32)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    ASSERT_EQ(sha4_file_from(f.c_str(), out, 0, 9), 0);
    EXPECT_EQ(to_hex(bytes_of(out, 8)), "cf83e1357eefb8bd");
}

TEST(wrappers, result_capacities)
{
    temp_dir dir;
    const std::string f = dir.file("f");
    write_bytes(f, pattern_bytes(100));
    longnumber key(8);
    key.setint(0x12345678);
    const unsigned char raw_key[3] = {1, 2, 3};
    struct row {
        const char* what;
        std::function<bool(longnumber&)> call;
        uint32_t capacity;
    };
    // Expected capacities follow from the digest size: 256 bits are 32 bytes plus 1 makes 33, 512
    // bits give 64 + 1 = 65, and the 128-byte Skein results give 129. The two SHA-2 HMAC rows have
    // one byte more, 34 and 66, while the JH MAC stays at 65.
    const row rows[] = {
        {"sha256", [&](longnumber& x) { return sha2_file_to_lonu(x, f, 256, false, 0); }, 33},
        {"sha512", [&](longnumber& x) { return sha2_file_to_lonu(x, f, 512, false, 0); }, 65},
        {"hmac256", [&](longnumber& x) { return sha2_hmac_file_to_lonu(x, f, key, 256, false, 0); }, 34},
        {"hmac512", [&](longnumber& x) { return sha2_hmac_file_to_lonu(x, f, key, 512, false, 0); }, 66},
        {"jh256", [&](longnumber& x) { return jh_file_to_lonu(x, f, 256, false, 0); }, 33},
        {"jh512", [&](longnumber& x) { return jh_file_to_lonu(x, f, 512, false, 0); }, 65},
        {"jhmac512", [&](longnumber& x) { return jhmac_file_to_lonu(x, key, f, 512, false, 0); }, 65},
        {"skein", [&](longnumber& x) { return skein_file_to_lonu(x, f, false, 0); }, 129},
        {"skeinmac", [&](longnumber& x) { return skein_mac_file_to_lonu(x, f, 3, raw_key, false, 0); }, 129},
    };
    for (const row& r : rows) {
        // A new number for each row, so a capacity left by an earlier, larger result cannot
        // satisfy the check.
        longnumber x(8);
        EXPECT_TRUE(r.call(x)) << r.what;
        EXPECT_EQ(x.capacity, r.capacity) << r.what;
        // The length leaves out trailing zero digest bytes, so it cannot be compared exactly. The
        // margin accepts a few of them: for capacity 33 the length must be at least 22. The
        // smallest capacity in the table is 33, so the unsigned subtraction does not wrap.
        EXPECT_GT(x.len, r.capacity - 12) << r.what;
    }
}

TEST(wrappers, missing_file_fails_and_says_so_only_with_show)
{
    temp_dir dir;
    const std::string f = dir.file("nothing here");
    longnumber x(8);
    {
        // This log ends with the block, before the next one is created, so the emptiness check at
        // the end concerns only the calls made without show.
        message_log log;
        EXPECT_FALSE(sha2_file_to_lonu(x, f, 256, true, 0));
        EXPECT_TRUE(log.has("N:File: " + f + " is not readable")) << log.all();
    }
    message_log log;
    EXPECT_FALSE(sha2_file_to_lonu(x, f, 512, false, 0));
    EXPECT_FALSE(skein_file_to_lonu(x, f, false, 0));
    EXPECT_FALSE(jh_file_to_lonu(x, f, 512, false, 0));
    EXPECT_TRUE(log.lines().empty()) << log.all();
}

TEST(wrappers, offset_past_the_end_is_a_read_failure)
{
    temp_dir dir;
    const std::string f = dir.file("f");
    write_bytes(f, "abc");
    longnumber x(8);
    message_log log;
    // The file has three bytes, so offset 4 is the first that fails; offset 3 would merely leave
    // an empty body.
    EXPECT_FALSE(sha2_file_to_lonu(x, f, 256, true, 4));
    EXPECT_TRUE(log.has("N: reading file to sign failed")) << log.all();
    longnumber key(8);
    key.setint(77);
    // The HMAC wrapper reports the same failure with its own text, ending in "(2)", which tells
    // the two paths apart in the log.
    EXPECT_FALSE(sha2_hmac_file_to_lonu(x, f, key, 256, true, 4));
    EXPECT_TRUE(log.has("N: reading file to sign failed(2)")) << log.all();
    EXPECT_EQ(x.len, 0u);  // the HMAC result stays zero on failure
}

// Cutting an over-long name would hash another file under this one's name.
TEST(wrappers, an_over_long_name_is_refused_not_cut)
{
    temp_dir dir;
    std::string path = dir.path();
    // Each round adds 61 characters, so the loop ends between 700 and 760. The path then needs at
    // least 39 more characters after the slash to reach 800, which keeps the subtraction below
    // from wrapping, and at most 99, which is well within the usual limit for one name.
    while (path.size() < 700)
        path += "/" + std::string(60, 'd');
    // The whole chain of directories must exist before the files can be written; the single quotes
    // keep the path one shell word.
    ASSERT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
    path += "/";
    path += std::string(800 - path.size(), 'f');
    ASSERT_EQ(path.size(), 800u);
    write_bytes(path, "the first 800 characters name this file");
    // Both files exist. A refusal of the longer name thus cannot come from a file that is not
    // there, and a name cut to 800 characters would find the other file and succeed.
    write_bytes(path + "x", "and the full name this one");
    longnumber x(8);
    // Exactly 800 characters is still accepted; 801 is the first length refused. This call comes
    // before the log is created, so its messages do not enter the count below.
    EXPECT_TRUE(sha2_file_to_lonu(x, path, 256, true, 0));
    message_log log;
    EXPECT_FALSE(sha2_file_to_lonu(x, path + "x", 256, true, 0));
    EXPECT_TRUE(log.has("N:Alert! Filename excessively long\n refusing it!\nmust check for malicious attack!")) << log.all();
    EXPECT_FALSE(skein_file_to_lonu(x, path + "x", false, 0));
    EXPECT_FALSE(jh_file_to_lonu(x, path + "x", 512, false, 0));
    // The one line belongs to the call with show; the two quiet refusals added nothing.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(wrappers, trailing_zero_digest_bytes_do_not_count)
{
    temp_dir dir;
    const std::string f = dir.file("f");
    // About one digest in 256 ends in a zero byte, so 5,000 different inputs practically must
    // contain one. The inputs are the decimal texts from 0 upwards, so each run stops at the same
    // file.
    for (int i = 0; i < 5000; ++i) {
        write_bytes(f, std::to_string(i));
        longnumber x(8);
        ASSERT_TRUE(sha2_file_to_lonu(x, f, 256, false, 0));
        // Index 31 is the last of the 32 digest bytes. When it is zero the length has to drop
        // below 32, which is why callers that need the full digest must read a fixed number of
        // bytes instead of going by the length.
        if (x.digits[31] == 0) {
            EXPECT_LT(x.len, 32u);
            return;
        }
    }
    FAIL() << "no SHA-256 digest ending in a zero byte found";
}

TEST(wrappers, unknown_bit_lengths_are_refused)
{
    temp_dir dir;
    const std::string f = dir.file("f");
    write_bytes(f, "abc");
    longnumber x(8);
    // Called before the log exists, so only the JH calls below contribute to the count of lines.
    EXPECT_FALSE(sha2_file_to_lonu(x, f, 384, false, 0));
    message_log log;
    EXPECT_FALSE(jh_file_to_lonu(x, f, 0, false, 0));
    EXPECT_FALSE(jhmac_file_to_lonu(x, x, f, -8, false, 0));
    // Both calls pass false for show, yet three lines arrive: the JH wrappers report a bad bit
    // length regardless of that flag.
    EXPECT_EQ(log.lines().size(), 3u) << log.all();
    EXPECT_TRUE(log.has("N:Bullshit error! \n negative bitlength of JH Hash required ?!?"));
    EXPECT_TRUE(log.has("N:wrong rh-hashlength!"));
}

TEST(jh_hash_file, result_codes_and_their_order)
{
    temp_dir dir;
    const std::string f = dir.file("nine");
    write_bytes(f, "123456789");
    unsigned char out[64];
    message_log log;
    // Both the length and the file are wrong here, and code 1 wins: opening the file comes before
    // the check of the bit length.
    EXPECT_EQ(jh_hash_file(384, dir.file("missing").c_str(), out, 0, 4000), 1);
    EXPECT_EQ(log.lines().back(), "N:could not open file");
    EXPECT_EQ(jh_hash_file(512, f.c_str(), out, 10, 4000), 2);
    EXPECT_EQ(log.lines().back(), "N:could not read enough bytes from file!");
    // A wrong length shares code 2 with a failed read, so only the message distinguishes the two.
    EXPECT_EQ(jh_hash_file(384, f.c_str(), out, 0, 4000), 2);
    EXPECT_EQ(log.lines().back(), "N:wrong rh-hashlength!");
    // An offset equal to the size is an empty body and succeeds, as with the SHA functions.
    ASSERT_EQ(jh_hash_file(512, f.c_str(), out, 9, 4000), 0);
    EXPECT_EQ(to_hex(bytes_of(out, 8)), "90ecf2f76f9d2c80");
}

TEST(JHMAC, codes_determinism_and_key_capacity)
{
    temp_dir dir;
    const std::string f = dir.file("f");
    write_bytes(f, pattern_bytes(9000));
    longnumber key(8), wide(300);
    key.from_bytes(reinterpret_cast<const unsigned char*>("secret key bytes"), 16);
    wide.from_bytes(reinterpret_cast<const unsigned char*>("secret key bytes"), 16);
    // The same 16 key bytes now sit in a buffer of 300, which must not change the MAC. The SHA-2
    // HMAC differs here: it takes the whole buffer as its key.
    wide.resize(300, 0);
    unsigned char a[64], b[64], c[64];
    ASSERT_EQ(JHMAC(key, 512, f.c_str(), a, 0, 4000), 0);
    ASSERT_EQ(JHMAC(key, 512, f.c_str(), b, 0, 4000), 0);
    ASSERT_EQ(JHMAC(wide, 512, f.c_str(), c, 0, 4000), 0);
    EXPECT_EQ(bytes_of(a, 64), bytes_of(b, 64));
    EXPECT_EQ(bytes_of(a, 64), bytes_of(c, 64));  // only the significant bytes key it
    unsigned char plain[64];
    // The unkeyed hash of the same body must differ, or the key would have no effect.
    ASSERT_EQ(jh_hash_file(512, f.c_str(), plain, 0, 4000), 0);
    EXPECT_NE(bytes_of(a, 64), bytes_of(plain, 64));
    // A key longer than the block still gives 64-byte key blocks.
    longnumber long_key(8);
    const std::string lk = pattern_bytes(200, 5);
    long_key.from_bytes(reinterpret_cast<const unsigned char*>(lk.data()), 200);
    EXPECT_EQ(JHMAC(long_key, 512, f.c_str(), b, 0, 4000), 0);
    EXPECT_NE(bytes_of(a, 64), bytes_of(b, 64));

    message_log log;
    EXPECT_EQ(JHMAC(key, 512, dir.file("missing").c_str(), b, 0, 4000), 1);
    // The file has 9,000 bytes: 9,001 is past the end and fails, while 9,000 in the next call
    // leaves an empty body and succeeds.
    EXPECT_EQ(JHMAC(key, 512, f.c_str(), b, 9001, 4000), 2);
    EXPECT_EQ(JHMAC(key, 512, f.c_str(), b, 9000, 4000), 0);  // empty body: JH of inblo alone
    // A number that was never given a value is refused as a key with its own code 3, apart from 1
    // for opening and 2 for reading.
    longnumber zero(8);
    EXPECT_EQ(JHMAC(zero, 512, f.c_str(), b, 0, 4000), 3);
}

TEST(skein_hash_file, codes_empty_body_and_missing_file)
{
    temp_dir dir;
    const std::string f = dir.file("f");
    write_bytes(f, "0123456789");
    unsigned char empty_digest[128], out[128];
    const std::string e = dir.file("empty");
    write_bytes(e, "");
    message_log log;
    // Code 3 marks an empty body, not a failure: the buffer is filled all the same, and the keyed
    // form without a key, which returns 0 for this file, must give the same 128 bytes further
    // down.
    ASSERT_EQ(skein_hash_file(e, empty_digest, 0, 4000, true), 3);
    EXPECT_TRUE(log.has("T2:Warning:\ndetermine hash of empty (or near empty) file? \nreturning dummy!"));
    ASSERT_EQ(skein_hash_file(f, out, 10, 4000, false), 3);
    EXPECT_EQ(bytes_of(out, 128), bytes_of(empty_digest, 128));
    // Past the end the plain hash still answers 3 with the empty digest, whereas skein_mac_file
    // returns 2 for the same offset. A caller that must notice a bad offset cannot rely on the
    // plain form's code.
    ASSERT_EQ(skein_hash_file(f, out, 11, 4000, false), 3);
    EXPECT_EQ(bytes_of(out, 128), bytes_of(empty_digest, 128));
    // The keyed form with no key is the plain hash.
    ASSERT_EQ(skein_mac_file(e.c_str(), out, 0, nullptr, 0, 4000), 0);
    EXPECT_EQ(bytes_of(out, 128), bytes_of(empty_digest, 128));
    unsigned char plain[128];
    ASSERT_EQ(skein_hash_file(f, plain, 3, 4000, false), 0);
    ASSERT_EQ(skein_mac_file(f.c_str(), out, 0, nullptr, 3, 4000), 0);
    EXPECT_EQ(bytes_of(out, 128), bytes_of(plain, 128));
    // Through the wrapper the empty body is a success.
    longnumber x(8);
    // The wrapper turns code 3 into true, so its caller cannot tell an empty body from an ordinary
    // one by the result.
    EXPECT_TRUE(skein_file_to_lonu(x, e, false, 0));
    EXPECT_EQ(digit_bytes(x, 128), bytes_of(empty_digest, 128));

    // The codes for a file that does not exist also differ: 5 from the plain hash, 1 from the
    // keyed form.
    EXPECT_EQ(skein_hash_file(dir.file("missing"), out, 0, 4000, true), 5);
    EXPECT_TRUE(log.has("T3:file to hash does not exist!\nDo Nothing."));
    EXPECT_EQ(skein_mac_file(dir.file("missing").c_str(), out, 0, nullptr, 0, 4000), 1);
    EXPECT_EQ(skein_mac_file(f.c_str(), out, 0, nullptr, 11, 4000), 2);
    EXPECT_TRUE(log.has("N:could not read enough bytes from file!"));
}

TEST(skein_hash_file, progress_moves_only_past_ten_chunks)
{
    temp_dir dir;
    const std::string f = dir.file("f");
    unsigned char out[128];
    message_log log;
    progress_log progress;
    // With chunks of 4,000 bytes this is eleven whole chunks and 123 bytes more, just over the
    // limit of ten.
    write_bytes(f, pattern_bytes(44000 + 123));
    ASSERT_EQ(skein_hash_file(f, out, 0, 4000, true), 0);
    EXPECT_EQ(progress.boxes, std::vector<std::string>{"Hashing Progress|Skein Hashing......"});
    EXPECT_EQ(progress.values, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    // Exactly ten chunks: the box still opens, but no value is sent to it. Clearing the log first
    // keeps the earlier box and values out of these checks.
    write_bytes(f, pattern_bytes(40000));
    progress.clear();
    ASSERT_EQ(skein_hash_file(f, out, 0, 4000, true), 0);
    EXPECT_EQ(progress.boxes.size(), 1u);
    EXPECT_TRUE(progress.values.empty());
    progress.clear();
    ASSERT_EQ(skein_hash_file(f, out, 0, 4000, false), 0);
    EXPECT_TRUE(progress.boxes.empty());
}

// The file's length says more than a read delivers: hashing the stale buffer
// would give a value that is not the file's.
TEST(short_reads, fail_the_digest_steps)
{
    const auto files = short_read_files();
    // The case depends on what the machine offers, so without such a file the test is skipped
    // instead of passing unchecked.
    if (files.empty())
        GTEST_SKIP() << "no file with a short read here";
    for (const std::string& file : files) {
        unsigned char out[128];
        EXPECT_EQ(skein_hash_file(file, out, 0, 4000, false), 2) << file;
    }
}

// On a worker thread the messages wait for the GUI thread; no sink call there.
TEST(wrappers, messages_from_a_worker_thread_are_queued)
{
    temp_dir dir;
    message_log log;
    std::thread worker([&] {
        longnumber x(8);
        EXPECT_FALSE(sha2_file_to_lonu(x, dir.file("missing"), 256, true, 0));
        unsigned char out[64];
        // This function has no show parameter and reports by itself, so the worker leaves two
        // messages, one from each call.
        EXPECT_EQ(jh_hash_file(512, dir.file("missing").c_str(), out, 0, 4000), 1);
    });
    // Joining first guarantees that both messages are queued before they are counted.
    worker.join();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(queued_message_count(), 2u);
    // Run on the test's own thread, this delivers the waiting messages to the log, which was empty
    // until now.
    show_queued_messages();
    EXPECT_EQ(log.lines().size(), 2u) << log.all();
}

// Hashes called with show on the verification worker thread make no progress
// dialog there; their messages wait for the GUI thread.
TEST(wrappers, no_progress_dialog_off_the_gui_thread)
{
    temp_dir dir;
    const std::string f = dir.file("f");
    write_bytes(f, pattern_bytes(50000));
    message_log log;
    progress_log progress;
    {
        // On the GUI thread the same calls do open their dialogs.
        longnumber x(8);
        ASSERT_TRUE(skein_file_to_lonu(x, f, true, 0));
        ASSERT_TRUE(get_lonu_hash(x, f, 512, "Tolvas_x2", true, 0));
        // One box per call proves that these inputs do open dialogs, so the empty lists after the
        // worker has run can only be due to the thread.
        ASSERT_EQ(progress.boxes.size(), 2u);
        progress.clear();
        show_queued_messages();
    }
    std::thread worker([&] {
        longnumber x(8);
        EXPECT_TRUE(skein_file_to_lonu(x, f, true, 0));
        EXPECT_TRUE(get_lonu_hash(x, f, 512, "Tolvas_x2", true, 0));
        EXPECT_TRUE(hash_file_tolvas_5(x, f, 256, true, 0));
        // An unknown name, with an offset beyond the 50,000 bytes, takes the failure path, which
        // must not open a dialog on the worker either.
        EXPECT_FALSE(get_lonu_hash(x, f, 512, "unknown", true, 100000));
    });
    worker.join();
    EXPECT_TRUE(progress.boxes.empty());
    EXPECT_TRUE(progress.values.empty());
    // Empties the queue, which outlives the worker, so that these messages do not enter the count
    // of a test run later in the same process.
    show_queued_messages();
}
