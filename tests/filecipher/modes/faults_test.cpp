// Failures stop the call: workers that cannot start, a keystream or IV block
// that cannot be made. Nothing is left behind and every worker is joined.
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/cntmode_workers.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <thread>

#include "filecipher/modes/chimera.h"
#include "filecipher/modes/threefish_file.h"

namespace {

// Drives the counter-mode, Threefish and chimera file calls into failures and through their
// progress windows. The failure tests look at three things together: the return value, the text in
// message_log, and the folder listing, which would show a stray output file. The window tests read
// the boxes and values that progress_log records. Worker failures are set through a global switch
// that outlives a call, so it has to be cleared again.
const std::string key = "fault key";
// Points into key, so key must be defined above it and must not change.
const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
const int kl = int(key.size());

// Clears the fault in its destructor, so that an ASSERT that returns early can't leave it set for
// later tests.
struct fault_reset {
    ~fault_reset() { set_cntmode_worker_start_fault(-1); }
};

} // namespace

TEST(stream_faults, a_worker_that_cannot_start_ends_the_call)
{
    temp_dir dir;
    message_log log;
    fault_reset reset;
    // Twenty full blocks and 3 bytes, well above the four blocks up to which no workers are
    // started.
    const std::string plain = pattern_bytes(20 * 480 + 3, 2);
    write_bytes(dir.file("p"), plain);
    // Made while no fault is set, so that the deciphering calls below fail because of the workers
    // and not because of a bad body.
    ASSERT_TRUE(encipher_file_cntmode_mt(dir.file("p"), k, kl, 3, 480, 2, "F_cnt_1c", false));
    const std::string body = read_bytes(dir.file("p_1c"));
    write_bytes(dir.file("c_1c"), body);
    for (int bad = 0; bad < cntmode_workers::count; ++bad) {
        SCOPED_TRACE(bad);
        set_cntmode_worker_start_fault(bad);
        // A failure of worker 0 is reported as t0 and of any later worker as t1. The log is
        // cleared before each call because the whole text is compared.
        const std::string expect = std::string("[T3:Can't create the thread!][T3:error in encipher file cntmode multithread ") +
                                   (bad == 0 ? "t0]" : "t1]");
        log.clear();
        // Uses another cipher than the body above, so its output would have the new name p_1b and
        // can't be mistaken for the existing p_1c.
        EXPECT_FALSE(encipher_file_cntmode_mt(dir.file("p"), k, kl, 3, 480, 2, "G_wrb_8y", false));
        EXPECT_EQ(log.all(), expect);
        EXPECT_FALSE(file_exists(dir.file("p_1b")));
        log.clear();
        EXPECT_FALSE(decipher_file_cntmode_mt(0, dir.file("c_1c"), dir.file("out"), k, kl, 3, 480, 2, "F_cnt_1c", false));
        EXPECT_EQ(log.all(), expect);
        EXPECT_FALSE(file_exists(dir.file("out")));
        // Four blocks or fewer need no workers.
        write_bytes(dir.file("small"), plain.substr(0, 4 * 480 + 9));
        log.clear();
        // The fault is still set here, so success shows that no worker was started.
        EXPECT_TRUE(encipher_file_cntmode_mt(dir.file("small"), k, kl, 3, 480, 2, "G_wrb_8y", false));
        EXPECT_TRUE(log.lines().empty()) << log.all();
    }
    set_cntmode_worker_start_fault(-1);
    EXPECT_TRUE(decipher_file_cntmode_mt(0, dir.file("c_1c"), dir.file("out"), k, kl, 3, 480, 2, "F_cnt_1c", false));
    EXPECT_EQ(read_bytes(dir.file("out")), plain);
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"c_1c", "out", "p", "p_1c", "small", "small_1b"}));
}

TEST(stream_faults, a_keystream_that_cannot_be_made_writes_nothing)
{
    // h = 1 with no key leaves the one-way function a single byte, which it
    // refuses; e = 0 lets the call get that far.
    temp_dir dir;
    message_log log;
    write_bytes(dir.file("p"), pattern_bytes(40, 3));
    // Any bytes will do as a body, since the call has to fail before it can use them.
    write_bytes(dir.file("p_1c"), pattern_bytes(40, 4));
    for (bool threaded : {true, false}) {
        for (const char* name : {"F_cnt_1c", "G_wrb_8y"}) {
            SCOPED_TRACE(std::string(name) + (threaded ? " threaded" : " plain"));
            log.clear();
            EXPECT_FALSE(threaded ? encipher_file_cntmode_mt(dir.file("p"), nullptr, 0, 3, 1, 0, name, false)
                                  : encipher_file_cntmode(dir.file("p"), nullptr, 0, 3, 1, 0, name, false));
            // Searches for the message instead of comparing the whole log, which may hold other
            // lines too.
            EXPECT_NE(log.all().find("error in applying oneway-fn in k_develop_f4"), std::string::npos) << log.all();
            log.clear();
            EXPECT_FALSE(threaded ? decipher_file_cntmode_mt(0, dir.file("p_1c"), dir.file("o"), nullptr, 0, 3, 1, 0,
                                                             name, false)
                                  : decipher_file_cntmode_to(0, dir.file("p_1c"), dir.file("o"), nullptr, 0, 3, 1, 0,
                                                             name, false));
            EXPECT_NE(log.all().find("error in applying oneway-fn in k_develop_f4"), std::string::npos) << log.all();
            // Shows that "o" wasn't created and that the older p_1c wasn't removed by the failed
            // enciphering. Only names are compared here, not contents.
            EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"p", "p_1c"}));
        }
    }
}

TEST(stream_faults, an_iv_block_that_cannot_be_made_writes_nothing)
{
    // h = 2 halves into single bytes, which the round function refuses.
    temp_dir dir;
    message_log log;
    write_bytes(dir.file("p"), pattern_bytes(40, 3));
    // With e = 2 the call reaches the round function, unlike the test above, where e = 0 avoids
    // it.
    EXPECT_FALSE(encipher_file_cntmode_mt(dir.file("p"), nullptr, 0, 3, 2, 2, "F_cnt_1c", false));
    EXPECT_NE(log.all().find("roundfun ERROR!"), std::string::npos) << log.all();
    write_bytes(dir.file("c_1c"), pattern_bytes(40, 3));
    EXPECT_FALSE(decipher_file_cntmode(0, dir.file("c_1c"), nullptr, 0, 3, 2, 2, "F_cnt_1c", false));
    // The deciphering call was given no output name, so a file left under a name of its own choice
    // would appear as a third entry.
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"c_1c", "p"}));
}

TEST(stream_faults, progress_windows)
{
    temp_dir dir;
    message_log log;
    progress_log progress(box_text::with_maximum);
    const std::string plain = pattern_bytes(10 * 480 + 3, 5);
    write_bytes(dir.file("p"), plain);
    ASSERT_TRUE(encipher_file_cntmode_mt(dir.file("p"), k, kl, 3, 480, 2, "F_cnt_1c", true));
    EXPECT_EQ(progress_log::boxes, std::vector<std::string>{"Enciphering Progress|Computer is working hard :-)|100"});
    // 10 full blocks: 100 * done / 9, rising, ending at 100.
    std::vector<int> want;
    // Gives 11, 22, 33 and so on up to 88, then 100. Integer division rounds down, and the first
    // step shown is 11, not 0.
    for (int d = 1; d < 10; ++d)
        want.push_back(100 * d / 9);
    EXPECT_EQ(progress_log::values, want);

    // The recorded boxes and values are static and would otherwise add up over the calls.
    progress.clear();
    ASSERT_TRUE(decipher_file_cntmode(0, dir.file("p_1c"), k, kl, 3, 480, 2, "F_cnt_1c", true));
    EXPECT_EQ(progress_log::boxes, std::vector<std::string>{"Deciphering Progress|Computer is working hard :-)|100"});
    EXPECT_EQ(progress_log::values, want);

    // Flag clear: the window is there, its value never moves.
    progress.clear();
    ASSERT_TRUE(encipher_tolvafishfish(dir.file("p"), k, kl, 1, 512, 2, "chimera", false));
    EXPECT_EQ(progress_log::boxes.size(), 1u);
    EXPECT_TRUE(progress_log::values.empty());
    // One full block: nothing to show either.
    write_bytes(dir.file("one"), plain.substr(0, 200));
    // 200 bytes are one full 128-byte block and 72 more, so the flag is set but no value is ever
    // sent.
    progress.clear();
    ASSERT_TRUE(threefish_encipher_file(dir.file("one"), k, kl, 0, 128, 2, "threefish", true));
    EXPECT_EQ(progress_log::boxes, std::vector<std::string>{"Enciphering Progress|Computer is working hard :-)|100"});
    EXPECT_TRUE(progress_log::values.empty());
    EXPECT_TRUE(log.lines().empty()) << log.all();
}

TEST(stream_faults, no_window_headless_or_off_the_gui_thread)
{
    temp_dir dir;
    progress_log progress(box_text::with_maximum);
    write_bytes(dir.file("p"), pattern_bytes(5000, 5));
    ASSERT_TRUE(encipher_file_cntmode(dir.file("p"), k, kl, 1, 480, 2, "flight", true)); // gui_mode clear
    EXPECT_TRUE(progress_log::boxes.empty());
    // Must be created after the first call, because it turns gui_mode on and the first call needs
    // it off.
    message_log log; // gui_mode set
    bool ok = false;
    // The result is stored in ok and read only after join, so the two threads never touch it at
    // the same time.
    std::thread worker([&] { ok = encipher_file_cntmode(dir.file("p"), k, kl, 1, 480, 2, "flightx", true); });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(progress_log::boxes.empty());
}
