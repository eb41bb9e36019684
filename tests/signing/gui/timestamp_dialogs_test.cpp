// The timestamp dialog and the timestamp verification dialog under Xvfb,
// driven by their buttons; files and keys come through the dialogs' hooks,
// messages are recorded instead of shown.
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "signing/dialogs/signing_seams.h"
#include "signing/dialogs/time_verify.h"
#include "signing/dialogs/timstamp.h"
#include "signing/stamp_text.h"
#include "signing/timestamp_file.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/shown_messages.h"
#include "tests/support/test_util.h"

#include <cstdlib>
#include <ctime>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

// A missing control and one that is not a wxTextCtrl both end as a null cast, and the sentinel
// text then makes the caller's comparison fail with a readable value instead of crashing the test.
wxString field_text(wxWindow* parent, const char* name)
{
    auto* f = dynamic_cast<wxTextCtrl*>(find_named(parent, name));
    return f ? f->GetValue() : wxString("<no field>");
}

// With with_event set, SetValue sends wxEVT_TEXT as typing does, so the dialog's handlers run. The
// default uses ChangeValue, which sends no event: the field changes silently and the dialog
// notices only when a later button handler reads it.
void set_field(wxWindow* parent, const char* name, const wxString& text, bool with_event = false)
{
    auto* f = dynamic_cast<wxTextCtrl*>(find_named(parent, name));
    // ASSERT_NE leaves only this helper. The failure is recorded, but the calling test goes on
    // with its next line.
    ASSERT_NE(f, nullptr) << name;
    if (with_event)
        f->SetValue(text);
    else
        f->ChangeValue(text);
}

// Presses the button that shows this label.
bool press_label(wxWindow* parent, const wxString& label)
{
    // Only direct children are searched, not nested panels. The function returns straight after
    // the click, so the child list is not walked on after a handler that may have changed it.
    for (wxWindow* child : parent->GetChildren()) {
        auto* b = dynamic_cast<wxButton*>(child);
        if (b && b->GetLabel() == label) {
            // The event carries the button's ID and object, so handlers bound by either can match.
            // It is processed synchronously: when press_label returns, the handler has finished,
            // which is why the tests can read fields on the next line.
            wxCommandEvent click(wxEVT_BUTTON, b->GetId());
            click.SetEventObject(b);
            b->ProcessWindowEvent(click);
            return true;
        }
    }
    // Callers ignore the return value, so a label that matches no button has to fail the test
    // here.
    ADD_FAILURE() << "no button " << label;
    return false;
}

// Processed at once like a button click, so the accepted path or the rejection message can be
// checked as soon as this returns.
void drop(wxWindow* field, const std::vector<wxString>& names)
{
    auto* files = new wxString[names.size()]; // the event deletes it
    for (size_t i = 0; i < names.size(); ++i)
        files[i] = names[i];
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(names.size()), files);
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

// Uses the scalar range of cur_domain, so that domain must be set before the call. The holder name
// contains a blank on purpose: the verification dialog later shows it as "Stamp_Holder".
ell_privkey make_key(const char* id)
{
    longnumber d(8);
    // Draws again as long as the scalar is one of the publicly known ones, so that the key is an
    // ordinary one to the code under test.
    do {
        EXPECT_TRUE(draw_ephemeral_key(d, cur_domain.q_modul));
    } while (is_publicly_known_scalar(d, cur_domain.q_modul));
    return ell_privkey(d, cur_domain, id, "Stamp Holder");
}

// Clears a dialog's busy flag once its tick count has passed a mark.
template <class Dialog>
class busy_release : public wxTimer {
public:
    // The timer fires every 2 ms inside the dialog's modal event loop. It holds a reference, so it
    // must be declared after the dialog and is then destroyed before it.
    busy_release(Dialog& d, int mark) : d_(d), mark_(mark) { Start(2); }
    void Notify() override
    {
        // The test is >= and not ==, because several dialog ticks may pass between two polls and
        // the exact mark could be missed.
        if (d_.idle_ticks >= mark_)
            d_.busy = false;
    }

private:
    Dialog& d_;
    int mark_;
};

// Prepares the process-wide state the dialogs read (login, last activity, current keys, idle
// period, message sink) and puts it back afterwards, so that tests do not influence each other.
// State that TearDown does not cover, such as TZ or default_hash_index, is restored by the test
// that changes it.
class TimestampDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown.clear();
        set_message_sink(recording_sink());
        user_ = std::make_unique<scripted_asker>();
        // Without a login the dialogs do not build their controls, as FailedGuardBuildsNothing
        // shows.
        logged_in = 1;
        last_activity_time = session_now();
        // The previous key must be copied before the next line replaces it; TearDown assigns it
        // back.
        saved_priv_.assign(cur_privkey);
        cur_privkey = make_key("stamper_1");
        doc_ = dir_.file("report.txt");
        write_bytes(doc_, "Quarterly figures.\n");
        // Far longer than the period of 5 the idle tests use, so an idle close does not end a
        // dialog while a test is still pressing its buttons.
        timestamp_idle_period() = 30000;
    }
    void TearDown() override
    {
        user_.reset();
        set_message_sink(nullptr);
        // The hook may hold references to locals of the finished test, so it must not outlive it.
        // The same goes for the message sink.
        on_shown = nullptr;
        // The zone test sets a fixed clock and leaves its removal to this line.
        set_stamp_clock(nullptr);
        cur_privkey.assign(saved_priv_);
        cur_pubkey = ell_pubkey();
        timestamp_idle_period() = 30000;
        // The idle close and the guard test end with logged_in at 0.
        logged_in = 1;
    }
    // The next file question's answer (none: Cancel).
    void choose(std::vector<std::string> names, int times = 1)
    {
        // Each path is converted to wxString by the range constructor. An empty list gives an
        // empty vector, which is the Cancel answer.
        user_->files(std::vector<wxString>(names.begin(), names.end()), {}, times);
    }
    // Makes the stamp through make_timestamp directly, so the verification tests do not depend on
    // the stamping dialog. It signs with cur_privkey, which must therefore hold a real key by now.
    void make_stamp()
    {
        stamp_fields f;
        f.stamped_path = wxString(doc_);
        f.client = "anonymous";
        f.holder = cur_privkey.name;
        f.key_id = cur_privkey.id;
        f.comment = "-";
        // The stamp goes beside the document under its name plus ".ects", the path the
        // verification dialog derives from a chosen document.
        stamp_request r{wxString(doc_), wxString(doc_ + ".ects"), build_stamp_text(f, stamp_now()),
                        "sha2"};
        ASSERT_EQ(make_timestamp(r, cur_privkey), stamp_outcome::made);
    }

    // A stamp of the document; the next key picker takes the stamper's public key.
    void stamp_and_script_the_stamper()
    {
        make_stamp();
        // The public half is taken from the key that has just signed, so the later check can
        // succeed. The scripted picker copies it from the member when the dialog asks, not now, so
        // stamper_ must stay unchanged until then.
        stamper_ = ell_pubkey(cur_privkey.a, cur_privkey.domname, cur_privkey.id, cur_privkey.name);
        user_->key(key_side::public_key, [this](wxWindow*, ell_pubkey* target) {
            target->assign(&stamper_);
            return 1;
        });
    }

    std::unique_ptr<scripted_asker> user_;
    temp_dir dir_;
    std::string doc_;
    ell_privkey saved_priv_;
    ell_pubkey stamper_;
};

// One long session, checking after each way of changing an input whether the stamp text is
// rebuilt: Refresh, an edited client name, a new key and the file chooser rebuild it, a drop does
// not.
TEST_F(TimestampDialogs, StampWithTheButtonsAndDrops)
{
    const ell_privkey second = make_key("stamper_2");
    // The private key picker ignores its target and writes cur_privkey itself, unlike the public
    // key picker of the fixture, which fills the target.
    user_->key(key_side::private_key, [&second](wxWindow*, ell_pubkey*) {
        cur_privkey.assign(second);
        return 1;
    });
    const std::string other = dir_.file("other file.txt");
    write_bytes(other, "x");
    timstamp dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    // The steps must be registered before ShowModal, which blocks until the dialog closes. They
    // therefore end by pressing "Cancel/Exit".
    when_modal([&](wxDialog* d) {
        EXPECT_EQ(field_text(d, "ID_TIM_INF_CTRL"), "-");
        // A typed path and "Do Stamping" at once: the stamp names this file.
        set_field(d, "ID_STAMPEE_CTRL", wxString(doc_));
        // Both fields were set without a text event, so the button's handler has to read them
        // itself.
        set_field(d, "ID_TIM_SIG_FIL_CTRL", wxString(doc_ + ".ects"));
        press_label(d, "Do Stamping");
        EXPECT_TRUE(was_shown("Timestamp generated!"));
        EXPECT_NE(read_bytes(doc_ + ".ects").find("Timestamping report.txt for anonymous"),
                  std::string::npos);

        set_field(d, "ID_STAMPEE_CTRL", wxString(other));
        press_label(d, "Refresh");
        // The path was changed silently, and Refresh picks it up. The blank in "other file.txt"
        // appears as an underscore in the stamp text.
        EXPECT_TRUE(field_text(d, "ID_TIM_INF_CTRL").StartsWith("Timestamping other_file.txt for anonymous\nat: "));
        // Sent with an event, so the text follows without Refresh. "big client" is stored as
        // "big_client" both in the text and in client_name.
        set_field(d, "ID_CLI_NAM", "big client", true);
        EXPECT_TRUE(field_text(d, "ID_TIM_INF_CTRL").StartsWith("Timestamping other_file.txt for big_client"));
        EXPECT_EQ(dialog.client_name, "big_client");

        press_label(d, "Select Private Key");
        EXPECT_EQ(field_text(d, "ID_KYID_CTRL"), "stamper_2");
        EXPECT_NE(field_text(d, "ID_TIM_INF_CTRL").Find("using_key: stamper_2"), wxNOT_FOUND);

        choose({doc_});
        press_label(d, "Select File to Stamp");
        // Choosing a document also fills in the stamp path: its own name plus ".ects".
        EXPECT_EQ(field_text(d, "ID_TIM_SIG_FIL_CTRL"), wxString(doc_ + ".ects"));
        EXPECT_TRUE(field_text(d, "ID_TIM_INF_CTRL").StartsWith("Timestamping report.txt"));

        wxWindow* field = find_named(d, "ID_STAMPEE_CTRL");
        // Emptied so that the messages checked below can only come from the drops.
        shown.clear();
        drop(field, {wxString(doc_), wxString(other)});
        EXPECT_TRUE(was_shown("Can only enter single filename here.\nDrop rejected!"));
        drop(field, {wxString(dir_.file("gone"))});
        EXPECT_TRUE(was_shown("File does not exist\nDrop rejected!"));
        // Neither of the two rejected drops has touched the path.
        EXPECT_EQ(field_text(d, "ID_STAMPEE_CTRL"), wxString(doc_));
        drop(field, {wxString(other)});
        EXPECT_EQ(field_text(d, "ID_STAMPEE_CTRL"), wxString(other));
        EXPECT_EQ(field_text(d, "ID_TIM_SIG_FIL_CTRL"), wxString(other + ".ects"));
        EXPECT_TRUE(field_text(d, "ID_TIM_INF_CTRL").StartsWith("Timestamping report.txt")); // not rebuilt
        // The displayed text still names report.txt, but stamping builds it anew from the current
        // fields: the file names other_file.txt and keeps the client big_client.
        press_label(d, "Do Stamping");
        EXPECT_NE(read_bytes(other + ".ects").find("Timestamping other_file.txt for big_client"),
                  std::string::npos);
        press_label(d, "Cancel/Exit");
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
}

TEST_F(TimestampDialogs, TheZoneFieldShowsTheClocksZone)
{
    const char* old_tz = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer getenv returned. Later old_tz
    // only tells whether TZ was set at all.
    const std::string saved = old_tz ? old_tz : "";
    // A POSIX rule needs no zone database. Its sign is reversed, so CET-1 means one hour ahead of
    // UTC; summer time runs from the last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    std::tm t{};
    // Years count from 1900 and months from 0, so 126 and 11 mean December 2026, which lies in
    // standard time.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 27;
    t.tm_hour = 6;
    t.tm_min = 33;
    t.tm_sec = 38;
    // timegm reads the fields as UTC whatever TZ says. mktime would take them as CET and give a
    // moment one hour earlier.
    const std::time_t moment = timegm(&t); // 06:33:38 UTC
    set_stamp_clock([moment] { return moment; });
    {
        timstamp dialog(nullptr);
        ASSERT_TRUE(dialog.built());
        when_modal([&](wxDialog* d) {
            auto* zone = dynamic_cast<wxTextCtrl*>(find_named(d, "ID_TEXTCTRL3"));
            ASSERT_NE(zone, nullptr);
            EXPECT_EQ(zone->GetValue(), "CET");
            EXPECT_FALSE(zone->IsEditable());
            set_field(d, "ID_STAMPEE_CTRL", wxString(doc_));
            set_field(d, "ID_TIM_SIG_FIL_CTRL", wxString(doc_ + ".ects"));
            press_label(d, "Do Stamping");
            // 06:33:38 UTC plus one hour gives 07:33:38, followed by the same zone name the field
            // shows.
            EXPECT_NE(read_bytes(doc_ + ".ects").find("\nat: 2026-12-27 07:33:38 CET \n"), std::string::npos)
                << read_bytes(doc_ + ".ects");
            press_label(d, "Cancel/Exit");
        });
        dialog.ShowModal();
    }
    // An unset TZ and an empty one are different settings, so the two cases are restored
    // separately. The tzset below makes the C library read the result.
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(TimestampDialogs, TheHashChoiceOffersOnlyHashesAStampMayRestOn)
{
    for (int setting : {-1, 3, 4, 5}) {
        default_hash_index = setting; // none yet, or an older "Tolvas_b/c/d"
        timstamp dialog(nullptr);
        ASSERT_TRUE(dialog.built());
        // The controls exist once the constructor is done, so the list can be examined without
        // showing the dialog.
        auto* hash = dynamic_cast<wxChoice*>(find_named(&dialog, "ID_CHOICE1"));
        ASSERT_NE(hash, nullptr);
        EXPECT_EQ(hash->GetStringSelection(), "skein(SHA3 Fin. 1024bit)") << setting; // a new user's default
        EXPECT_EQ(hash->GetCount(), unsigned(stamp_hash_count));
        for (unsigned i = 0; i < hash->GetCount(); ++i)
            EXPECT_EQ(hash->GetString(i).Find("Tolvas_b"), wxNOT_FOUND);
    }
    // The fixture does not reset this global, and later dialogs would start from it.
    default_hash_index = -1;
}

TEST_F(TimestampDialogs, PlaceholderKeyStampsNothing)
{
    // Both paths are filled in below, so the default-constructed key is the only thing that stops
    // the stamping.
    cur_privkey = ell_privkey();
    timstamp dialog(nullptr);
    when_modal([&](wxDialog* d) {
        set_field(d, "ID_STAMPEE_CTRL", wxString(doc_));
        set_field(d, "ID_TIM_SIG_FIL_CTRL", wxString(doc_ + ".ects"));
        press_label(d, "Do Stamping");
        press_label(d, "Cancel/Exit");
    });
    dialog.ShowModal();
    EXPECT_TRUE(was_shown("You seem to have forgotten to select a valid signer key!"));
    EXPECT_FALSE(file_exists(doc_ + ".ects"));
}

// A cancelled file chooser says nothing ("file to date does not exist" was a
// wrong report) and leaves the fields as they were.
TEST_F(TimestampDialogs, ACancelledChooserSaysNothing)
{
    time_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        const wxString before = field_text(d, "ID_TIM_SIG_FIL_CTRL");
        choose({});
        shown.clear();
        press_label(d, "Select File to Date");
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_EQ(field_text(d, "ID_TIM_SIG_FIL_CTRL"), before);
        press_label(d, "Cancel/Exit");
    });
    dialog.ShowModal();
}

TEST_F(TimestampDialogs, VerifyWithTheButtonsAndDrops)
{
    stamp_and_script_the_stamper();
    time_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        EXPECT_EQ(field_text(d, "ID_EVALCTRL"), "Not evaluated yet");
        // The label must match character for character, including the line break and the blank
        // after it.
        press_label(d, "Select Public\n Signer Key");
        EXPECT_EQ(field_text(d, "ID_KYID_CTRL"), "stamper_1");
        // The picked key has to arrive both in the fields and in the global cur_pubkey.
        EXPECT_EQ(cur_pubkey.id, "stamper_1");

        choose({doc_});
        press_label(d, "Select File to Date");
        EXPECT_EQ(field_text(d, "ID_TIM_SIG_FIL_CTRL"), wxString(doc_ + ".ects"));
        // Choosing the document already reads the claimed signer out of its stamp, but gives no
        // verdict yet.
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL3"), "Stamp_Holder");
        EXPECT_EQ(field_text(d, "ID_TIM_INF_CTRL"), "Undetermined yet");

        press_label(d, "Verify Stamping");
        EXPECT_EQ(field_text(d, "ID_EVALCTRL"), "Valid Time Stamp");
        EXPECT_TRUE(field_text(d, "ID_TIM_INF_CTRL")
                        .StartsWith("Timestamped  report.txt    for client anonymous\nat: "));

        // The valid verdict is gone while the next check's messages are up.
        write_bytes(doc_, "Quarterly figureS.\n");
        // Collects verdict and report as they stand at the moment a matching message comes up. One
        // changed letter makes the stamp invalid, and each of the two expected messages adds one
        // entry.
        std::vector<std::string> beside;
        on_shown = [&](const std::string& t) {
            if (t.find("Rejected!") != std::string::npos || t.find("Make sure You trust") != std::string::npos)
                beside.push_back(field_text(d, "ID_EVALCTRL").utf8_string() + "|" +
                                 field_text(d, "ID_TIM_INF_CTRL").utf8_string());
        };
        press_label(d, "Verify Stamping");
        // Removed before the drops below bring up further messages; the lambda refers to locals of
        // this step.
        on_shown = nullptr;
        EXPECT_EQ(beside, (std::vector<std::string>{"Not evaluated yet|Undetermined yet",
                                                     "Not evaluated yet|Undetermined yet"}));
        EXPECT_EQ(field_text(d, "ID_EVALCTRL"), "Timestamp rejected");
        EXPECT_EQ(field_text(d, "ID_TIM_INF_CTRL"), "Invalid Time stamp!");

        wxWindow* field = find_named(d, "ID_STAMPEE_CTRL");
        shown.clear();
        drop(field, {wxString(doc_), wxString(doc_ + ".ects")});
        EXPECT_TRUE(was_shown("Can only enter single filename here.\nDrop rejected!"));
        drop(field, {wxString(dir_.file("gone"))});
        EXPECT_TRUE(was_shown("File does not exist\nDrop rejected!"));
        const std::string plain = dir_.file("plain.txt");
        write_bytes(plain, "no stamp");
        drop(field, {wxString(plain)});
        // Unlike the two rejected drops, an existing file without a stamp is accepted. The paths
        // are taken over and the missing stamp is reported.
        EXPECT_EQ(field_text(d, "ID_TIM_SIG_FIL_CTRL"), wxString(plain + ".ects"));
        EXPECT_TRUE(was_shown("Warning!\nTime Stamp of the stated name does not exist!"));
        EXPECT_TRUE(was_shown("file opening error"));

        // The timestamp file itself: a closed question changes nothing, "No" its stamped file.
        const wxString unusual =
            "Do you really want to verify timestamp\nof a signature file or timestamp ?\nThis would be very unusual!";
        choose({doc_ + ".ects"});
        // Closing the question keeps plain.txt from the last drop. Answering "No" below removes
        // ".ects" from the chosen name and takes report.txt instead.
        user_->closed(unusual);
        press_label(d, "Select File to Date");
        EXPECT_EQ(field_text(d, "ID_STAMPEE_CTRL"), wxString(plain));
        choose({doc_ + ".ects"});
        user_->no(unusual);
        press_label(d, "Select File to Date");
        EXPECT_EQ(field_text(d, "ID_STAMPEE_CTRL"), wxString(doc_));
        EXPECT_EQ(field_text(d, "ID_EVALCTRL"), "Not evaluated yet");
        press_label(d, "Cancel/Exit");
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
}

TEST_F(TimestampDialogs, IdleCloseOnThe11thTick)
{
    // No steps are scripted here, so ShowModal can return only through the idle close. The count
    // must be exactly 11, and the close also logs the user out.
    timestamp_idle_period() = 5;
    {
        timstamp dialog(nullptr);
        EXPECT_EQ(dialog.ShowModal(), 0);
        EXPECT_EQ(dialog.idle_ticks, 11);
        EXPECT_EQ(logged_in, 0);
    }
    // The first close logged out, so login and activity time must be renewed or the second dialog
    // would not be built.
    logged_in = 1;
    last_activity_time = session_now();
    cur_privkey = make_key("stamper_1");
    {
        time_verify dialog(nullptr);
        EXPECT_EQ(dialog.ShowModal(), 0);
        EXPECT_EQ(dialog.idle_ticks, 11);
        EXPECT_EQ(logged_in, 0);
    }
}

TEST_F(TimestampDialogs, IdleCloseWaitsWhileBusy)
{
    timestamp_idle_period() = 5;
    {
        timstamp dialog(nullptr);
        dialog.busy = true;
        // The 11th tick passes without closing because busy is set. The flag falls once the count
        // has reached 15, so the close can come on tick 16 at the earliest.
        busy_release<timstamp> release(dialog, 15);
        EXPECT_EQ(dialog.ShowModal(), 0);
        EXPECT_GE(dialog.idle_ticks, 16);
    }
    logged_in = 1;
    last_activity_time = session_now();
    {
        time_verify dialog(nullptr);
        dialog.busy = true;
        busy_release<time_verify> release(dialog, 15);
        EXPECT_EQ(dialog.ShowModal(), 0);
        EXPECT_GE(dialog.idle_ticks, 16);
    }
}

TEST_F(TimestampDialogs, FailedGuardBuildsNothing)
{
    logged_in = 0;
    // The login question answers 0, a refused login, so both constructors give up and built()
    // stays false.
    set_login_dialog([] { return 0; });
    timstamp stamp(nullptr);
    EXPECT_FALSE(stamp.built());
    time_verify check(nullptr);
    EXPECT_FALSE(check.built());
    set_login_dialog(nullptr);
    // Cleared here because TearDown does not touch it.
    quit_requested = 0;
}

} // namespace

// A verdict and its report shown beside a file, stamp or key they were not
// made for are wrong results: a keystroke in any input field takes them away.
TEST_F(TimestampDialogs, TypingInAnyInputClearsTheVerdict)
{
    stamp_and_script_the_stamper();
    time_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        press_label(d, "Select Public\n Signer Key");
        choose({doc_});
        press_label(d, "Select File to Date");
        // stamped file, stamp file, claimed signer, key ID, holder
        for (const char* input :
             {"ID_STAMPEE_CTRL", "ID_TIM_SIG_FIL_CTRL", "ID_TEXTCTRL3", "ID_KYID_CTRL", "ID_KYFULLNAM_CTRL"}) {
            const wxString was = field_text(d, input);
            // Each round first gets a valid verdict, so that its disappearance is seen for this
            // one input.
            press_label(d, "Verify Stamping");
            ASSERT_EQ(field_text(d, "ID_EVALCTRL"), "Valid Time Stamp") << input;
            // The event is essential: a silent change would not reach the handler that clears the
            // verdict.
            set_field(d, input, was + "x", true);
            EXPECT_EQ(field_text(d, "ID_EVALCTRL"), "Not evaluated yet") << input;
            EXPECT_EQ(field_text(d, "ID_TIM_INF_CTRL"), "Undetermined yet") << input;
            // Puts the correct value back, so the next round can verify successfully again.
            set_field(d, input, was, true);
        }
        press_label(d, "Cancel/Exit");
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
}

// A stamped-file path typed into the field is checked as a chosen one is:
// its ".ects" from beside it, the claimed signer shown.
TEST_F(TimestampDialogs, ATypedPathIsCheckedAsAChosenOne)
{
    stamp_and_script_the_stamper();
    time_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        press_label(d, "Select Public\n Signer Key");
        // Only the document path is typed. Stamp path and claimed signer are expected after
        // "Verify Stamping", whose handler has to supply them.
        set_field(d, "ID_STAMPEE_CTRL", wxString(doc_), true);
        press_label(d, "Verify Stamping");
        EXPECT_EQ(field_text(d, "ID_TIM_SIG_FIL_CTRL"), wxString(doc_ + ".ects"));
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL3"), "Stamp_Holder");
        EXPECT_EQ(field_text(d, "ID_EVALCTRL"), "Valid Time Stamp");
        press_label(d, "Cancel/Exit");
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
}
