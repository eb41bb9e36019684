// The precalculation and verification threads: their results, and that
// nothing they do opens a window (messages queue for the GUI thread).
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "core/globals.h"
#include "core/gui_mode.h"
#include "core/messages.h"
#include "core/progress.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/sign/sign_threads.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/test_util.h"

namespace {

// Runs the precalculation and verification threads with gui_mode set, while a recording sink and a
// recording progress factory stand in for real windows. Both count each call that comes from
// outside the GUI thread, and the sink also keeps the text with the id of the thread that
// delivered it. A test starts a worker, waits for it, checks its result and that the count is
// still 0, and then drains the queue itself. The recorders are globals, so the fixture resets them
// before each test.
struct shown_message {
    std::thread::id thread;
    wxString text;
};
std::mutex shown_lock;
std::vector<shown_message> shown;
int windows_off_gui_thread = 0;

int record_news(const wxString& text)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    shown.push_back({std::this_thread::get_id(), text});
    if (!on_gui_thread())
        ++windows_off_gui_thread;
    return 1;
}
int record_thrown(const wxString& text, int)
{
    return record_news(text);
}
const message_sink recording_sink{record_news, record_thrown};

class null_view : public progress_view {
public:
    void update(int, const wxString&) override {}
};
// The caller gets a view that ignores updates, so the work behind it runs on as with a real
// progress window.
std::unique_ptr<progress_view> recording_progress(const wxString&, const wxString&, int)
{
    if (!on_gui_thread())
        ++windows_off_gui_thread;
    return std::make_unique<null_view>();
}

// Windows "shown" are recorded, not opened.
class WindowedMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drains what earlier tests left queued before the recording sink is in place, so that it
        // cannot count as this test's output.
        show_queued_messages();
        shown.clear();
        windows_off_gui_thread = 0;
        set_message_sink(&recording_sink);
        set_progress_factory(recording_progress);
        gui_mode = 1;
        file = dir.file("doc");
    }
    void TearDown() override
    {
        gui_mode = 0;
        set_message_sink(nullptr);
        set_progress_factory(nullptr);
    }
    temp_dir dir;
    std::string file;
    ellipdomain dom;
    // Must stay below dom, from which it is made, and above d and q_point, which refer into it:
    // members are initialised in the order of declaration.
    const sign_key key = make_sign_key(dom);
    const longnumber& d = key.d;
    const ellpoint& q_point = key.q;
};

void run_and_wait(wxThread* t)
{
    ASSERT_EQ(t->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(t->Run(), wxTHREAD_NO_ERROR);
    t->Wait();
}

TEST_F(WindowedMode, PrecalculationThreadFillsTheRecord)
{
    write_bytes(file, "precalculated");

    ephem_prec rec;
    for (int i = 0; i < 2; ++i) { // the dialog starts a new one after each use
        prec_Thread* t = new prec_Thread(&rec, dom);
        // The thread has not been created or run yet, so the constructor itself has to mark the
        // record busy.
        EXPECT_EQ(rec.busy.load(), 1);
        run_and_wait(t);
        delete t;
        EXPECT_EQ(rec.busy.load(), 0);
        EXPECT_EQ(rec.ready.load(), 1);
        EXPECT_EQ(rec.empty.load(), 0);
        const longnumber rx(rec.rx);

        longnumber r(8), s(8);
        wxString hash("sha2");
        ASSERT_EQ(rec.ell_sign_prec(wxString(file), dom, d, r, s, hash), 0);
        // Marks the record as used; in the second round the check for 0 above then proves that the
        // new thread cleared it.
        rec.empty = 1;
        EXPECT_EQ(r.compare(rx), 0);
        EXPECT_TRUE(ell_verify(wxString(file), dom, q_point, r, s, hash, true));
    }
    EXPECT_EQ(windows_off_gui_thread, 0);
}

TEST_F(WindowedMode, VerificationThreadQueuesItsMessages)
{
    write_bytes(file, "verified on a worker");
    longnumber r(8), s(8);
    wxString hash("Tolvas_l");
    ASSERT_EQ(ell_sign(wxString(file), dom, d, r, s, hash, false, false, nullptr), 0);
    show_queued_messages();
    shown.clear();

    // Both start as the opposite of the expected result, so a thread that never writes its answer
    // fails the test.
    bool good = false, unknown = true;
    ver_Thread* t1 = new ver_Thread(wxString(file), dom, q_point, r, s, hash, &good);
    ver_Thread* t2 = new ver_Thread(wxString(file), dom, q_point, r, s, wxString("md5"), &unknown);
    run_and_wait(t1);
    run_and_wait(t2);
    delete t1;
    delete t2;
    EXPECT_TRUE(good);
    EXPECT_FALSE(unknown);
    EXPECT_EQ(windows_off_gui_thread, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_GE(queued_message_count(), 2u);

    show_queued_messages();
    ASSERT_GE(shown.size(), 2u);
    bool warning = false, refusal = false;
    for (const shown_message& m : shown) {
        EXPECT_EQ(m.thread, std::this_thread::get_id());
        warning |= m.text.Contains("insecure Hash algorithm");
        refusal |= m.text.Contains("Unknown Hash specifier");
    }
    EXPECT_TRUE(warning);
    EXPECT_TRUE(refusal);
}

} // namespace
