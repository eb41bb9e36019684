/*
 * Runs the message functions, the progress box and the judgement of message texts without opening
 * a window. Printed messages are read back through stdout_capture; for the GUI path a fake sink
 * and a fake progress factory record what reaches them. These tests share process-wide state:
 * gui_mode, the sink, the factory, and the recorders shown and fake_views. A test that changes
 * gui_mode, the sink or the factory sets them back at its end, because the printing tests count on
 * gui_mode being 0.
 */
#include "core/globals.h"
#include "core/gui_mode.h"
#include "core/message_gravity.h"
#include "core/messages.h"
#include "core/progress.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <thread>

TEST(messages, print_without_gui_and_return_one)
{
    // Collects standard output from here on. The texts come out back to back, so a message ends
    // its line only if its own text holds a break, and the seconds given to throwmsg leave no
    // trace.
    stdout_capture out;
    EXPECT_EQ(newsbox("first line\n"), 1);
    EXPECT_EQ(throwmsg("second, no break", 3), 1);
    EXPECT_EQ(throwmsg("never closes", 0), 1);
    EXPECT_EQ(out.text(), "first line\nsecond, no breaknever closes");
}

TEST(messages, captioned_box_prints_caption_and_text_without_gui)
{
    stdout_capture out;
    // Neither argument has a break between caption and text, so the one expected after "RED
    // ALERT:" is added by captioned_box.
    EXPECT_EQ(captioned_box("RED ALERT:", "text\n two"), 1);
    EXPECT_EQ(out.text(), "RED ALERT:\ntext\n two");
}

TEST(messages, non_ascii_text_prints_as_utf8)
{
    stdout_capture out;
    // Built with FromUTF8 so that the bytes are read as UTF-8 whatever the locale; the same bytes
    // must come out again.
    newsbox(wxString::FromUTF8("Schl\xc3\xbc" "ssel \xe2\x82\xac"));
    EXPECT_EQ(out.text(), "Schl\xc3\xbc" "ssel \xe2\x82\xac");
}

namespace {
// What the fake sink was given, in order of arrival. It has no lock, so a sink call from the
// worker thread would be an error in itself as well as a wrong result.
std::vector<wxString> shown;
int fake_news(const wxString& t) { shown.push_back("N:" + t); return 1; }
// Returns 0 where the printing path returns 1, so a test can tell that the sink's own result came
// back. The seconds go into the entry: "timed" with 3 becomes "T3:timed".
int fake_thrown(const wxString& t, int s) { shown.push_back(wxString::Format("T%d:", s) + t); return 0; }
int fake_captioned(const wxString& c, const wxString& t) { shown.push_back("C" + c + t); return 1; }
const message_sink fake_sink = {fake_news, fake_thrown, fake_captioned};
} // namespace

// A worker thread must never touch a window: its messages wait for the GUI thread.
TEST(messages, worker_thread_messages_are_queued_until_the_gui_thread_shows_them)
{
    // The list is global and may hold entries from an earlier run of this test.
    shown.clear();
    // Both are set before the thread starts: with gui_mode at 0 the worker's messages would be
    // printed at once instead of waiting.
    gui_mode = 1;
    set_message_sink(&fake_sink);
    std::thread worker([] {
        EXPECT_FALSE(on_gui_thread());
        // One message of each kind, so the queue has to keep the kind, the seconds and the caption
        // as well as the text.
        newsbox("from worker");
        throwmsg("timed", 3);
        captioned_box("Grave Problem:", "boxed");
        show_queued_messages(); // ignored off the GUI thread
    });
    // Joined before anything is checked, so all three messages are in the queue and no other
    // thread is using it.
    worker.join();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(queued_message_count(), 3u);
    show_queued_messages();
    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "N:from worker");
    EXPECT_EQ(shown[1], "T3:timed");
    EXPECT_EQ(shown[2], "CGrave Problem:boxed");
    EXPECT_EQ(queued_message_count(), 0u);

    EXPECT_EQ(throwmsg("direct", 2), 0); // on the GUI thread the dialog's result comes back
    // Later tests expect printed output, so the sink and the mode both go back.
    set_message_sink(nullptr);
    gui_mode = 0;
}

TEST(messages, worker_thread_prints_at_once_without_gui)
{
    stdout_capture out;
    std::thread worker([] { newsbox("worker text"); });
    // The capture is read only after the join, when the worker's text has surely been written.
    worker.join();
    EXPECT_EQ(out.text(), "worker text");
    EXPECT_EQ(queued_message_count(), 0u);
}

TEST(progress, shows_nothing_without_gui)
{
    progress_box box("title", "message");
    EXPECT_FALSE(box.shown());
    // A box without a window must accept updates quietly, even a value past 100.
    box.update(50);
    box.update(150);
}

namespace {
// Counts the windows the factory was asked for.
int fake_views = 0;
class fake_view : public progress_view {
public:
    void update(int, const wxString&) override {}
};
// The box receives the view through a unique_ptr and so owns it; the view itself ignores its
// updates.
std::unique_ptr<progress_view> fake_progress(const wxString&, const wxString&, int)
{
    ++fake_views;
    return std::make_unique<fake_view>();
}
} // namespace

// With a dialog layer and gui_mode set, only the GUI thread gets a window.
TEST(progress, shows_only_on_the_gui_thread)
{
    fake_views = 0;
    gui_mode = 1;
    set_progress_factory(fake_progress);
    {
        // The inner block ends this box before the worker makes its own, so the two never exist
        // together.
        progress_box here("title", "message");
        EXPECT_TRUE(here.shown());
    }
    // Starts as true, so the check below fails if the worker never stored its answer.
    bool worker_shown = true;
    std::thread worker([&] {
        progress_box there("title", "message");
        worker_shown = there.shown();
        there.update(10);
    });
    worker.join();
    EXPECT_FALSE(worker_shown);
    // Only the box on the GUI thread reached the factory; the worker's did not add to the count.
    EXPECT_EQ(fake_views, 1);
    set_progress_factory(nullptr);
    gui_mode = 0;
}

// The program's own texts, each as it is shown: refusals and failures stay
// until closed, notes (progress, success, a warning the work goes on after,
// the echo of the user's own cancel) keep their times.
TEST(messages, failures_and_refusals_are_told_from_notes_by_their_words)
{
    // Some texts here differ little from a note below: "Aborting" alone is a note, but after
    // "Splicing cipher file not successful" the whole is a failure.
    const char* const failures[] = {
        "Wrong password or violation of ciphertext integrity!\ndeciphering rejected!",
        "Wrong Passphrase!",
        "file to decipher does not exist!\nDo Nothing.",
        "Alert!\n signing failed! did nothing.",
        "error reading MAC value\n will not decipher.",
        "could not unlock public key file!\naborting.",
        "Passphrases don't match!\n enter anew.",
        "ID in use already for private key\nYou should try another Key ID!",
        "This word is reserved by the program\nplease choose another password",
        "key domain not known\nwon't be able to encipher!",
        "Random Pool could not be initialised.\nThe program is closing down.",
        "GnuPG did not finish in time\nand was stopped",
        "Nothing selected!\nDo nothing!",
        "Splicing cipher file not successful\nAborting",
        "Could not find HOME env-Variable in Linux!\nFatal aborting.",
        "In case you forgot your passphrase but have leftover data\nfrom a previous installation",
    };
    // Words such as "not", "successful" or "do nothing" do not decide alone: "Not yet successful
    // after 3 attempts" is a note.
    const char* const notes[] = {
        "Signature was created (*.ecsg) \n in directory of signed document.",
        "successfully deciphered!\nPlaintext was put into the\ncipherfile's folder.",
        "warning!!\n File is too small!!\npadding necessary",
        "Attention, File with orig name already exists will rename to *_old",
        "ellipse list file read properly",
        "cancelled, old value retained",
        "cancelled\naborting.",
        "timeout\ncancelling dialog!",
        "No file selected, do nothing!",
        "Aborted, Do nothing!",
        "Aborting",
        "docpath still empty",
        "Not yet successful after 3 attempts",
        "Warning, ephemeral key too large, modreducing.",
        "unarmed because of long inactivity",
    };
    for (const char* t : failures) {
        EXPECT_TRUE(reports_failure(wxString::FromUTF8(t))) << t;
        // The 3 seconds asked for become 0, which means no closing by time; a note gets its 3 back
        // unchanged.
        EXPECT_EQ(shown_seconds(wxString::FromUTF8(t), 3), 0) << t;
    }
    for (const char* t : notes) {
        EXPECT_FALSE(reports_failure(wxString::FromUTF8(t))) << t;
        EXPECT_EQ(shown_seconds(wxString::FromUTF8(t), 3), 3) << t;
    }
    // Case does not matter; an empty text is a note.
    EXPECT_TRUE(reports_failure("ERROR IN DEVELOP_A!"));
    EXPECT_FALSE(reports_failure(""));
}

// While a muted_messages lives, the messages its thread raises are dropped;
// it nests, and another thread is not muted by it.
TEST(messages, muted_messages_drop_this_threads_messages_only)
{
    stdout_capture out;
    {
        muted_messages outer;
        newsbox("news");
        {
            // Ends before the captioned box is raised. That box must still be dropped, so the end
            // of the inner object may not lift the outer one's muting.
            muted_messages inner;
            throwmsg("thrown", 3);
        }
        captioned_box("Caption", "boxed");
        // Runs while outer still lives, and its text must get through: the muting belongs to a
        // thread, not to the process.
        std::thread other([] { throwmsg("from another thread", 1); });
        other.join();
    }
    throwmsg("after", 1);
    EXPECT_EQ(out.text(), "from another threadafter");
}
