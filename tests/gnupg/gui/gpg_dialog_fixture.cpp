/*
 * Drives real dialogs from timers: each waits for its window to show, then types or presses in it
 * while the tested code sits in a modal loop or a GnuPG run. Messages go through a sink into one
 * vector that recorded_messages and the gpg_dialogs fixture share, so clearing it through one
 * clears it for the other. SetUp builds on real_gpg::SetUp and adds the sink, the scripted file
 * answers and short ticks; TearDown undoes these before real_gpg::TearDown.
 */
#include "gnupg/globals.h"
#include "tests/gnupg/gui/gpg_dialog_fixture.h"
#include "core/dialogs/core_dialogs.h"
#include "core/messages.h"
#include "filecipher/globals.h"
#include "gnupg/dialogs/gnupg_dialogs.h"
#include "gnupg/dialogs/gpg_busy.h"
#include "gnupg/gpg_detect.h"
#include "gnupg/gpg_key_steps.h"
#include "gnupg/gpg_runner.h"
#include "hashing/globals.h"
#include "tests/support/gui_util.h"

#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace {

// The comma expression registers the environment during static initialisation, ahead of main, and
// gives the constant its value.
[[maybe_unused]] const bool registered = (register_real_gpg_environment(), true);

std::vector<shown_note> recorded;

int record_news(const wxString& text)
{
    // News carries no duration, so it is recorded with 0 seconds.
    recorded.push_back({text, 0});
    return 1;
}

int record_thrown(const wxString& text, int seconds)
{
    recorded.push_back({text, seconds});
    return 0;
}

const message_sink recording_sink = {record_news, record_thrown, nullptr};

} // namespace

wxDialog* shown_busy_window()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetName() == "gpg_busy" && w->IsShown())
            return wxDynamicCast(w, wxDialog);
    return nullptr;
}

busy_stopper::busy_stopper()
{
    gpg_busy_after_ms = 0;
}

busy_stopper::~busy_stopper()
{
    // Sets 700 whatever the delay was before, so a test with a delay of its own must set it again.
    gpg_busy_after_ms = 700;
}

namespace {

// Looks for the busy window every 10 ms and acts on the first one it finds, then looks no more.
class busy_poll : public wxTimer {
public:
    explicit busy_poll(busy_stopper* s) : s_(s) { Start(10); }
    void Notify() override
    {
        wxDialog* busy = shown_busy_window();
        if (!busy)
            return;
        // Stopped before the press, so that no later tick can press a second time.
        Stop();
        s_->text = find_named(busy, "busy_text")->GetLabel();
        for (wxWindow* w : wxTopLevelWindows)
            if (w != busy && w->IsShown()) {
                ++s_->others_shown;
                s_->others_enabled = s_->others_enabled || w->IsEnabled();
            }
        if (press(busy, "stop"))
            ++s_->pressed;
    }

private:
    // Not owned. The stopper owns this timer through poll_, so the pointer stays valid as long as
    // the timer lives.
    busy_stopper* s_;
};

} // namespace

void busy_stopper::arm()
{
    poll_ = std::make_unique<busy_poll>(this);
}

recorded_messages::recorded_messages() : notes(recorded)
{
    recorded.clear();
    set_message_sink(&recording_sink);
}

recorded_messages::~recorded_messages()
{
    // Installs the core dialogs and not the sink found at construction, so recorders cannot be
    // nested.
    install_core_dialogs();
}

auto_answer::auto_answer(const wxString& dialog_name, std::function<void(wxDialog*)> action)
    : name_(dialog_name), action_(std::move(action))
{
    Start(20);
}

auto_answer::~auto_answer()
{
    Stop();
}

void auto_answer::Notify()
{
    // New windows are added at the end of the list, so going backwards meets the newest of several
    // dialogs with this name first.
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
        auto* d = wxDynamicCast(*it, wxDialog);
        if (d && d->IsModal() && d->GetName() == name_) {
            // Counted before the action, which may itself open another modal dialog and let
            // further ticks in.
            ++times;
            action_(d);
            // One dialog a tick: the action may close windows and so change the list under the
            // iterator.
            return;
        }
    }
}

pw_typist::pw_typist(const wxString& passphrase)
    : auto_answer("pw_request", [passphrase](wxDialog* d) {
          text_of(d, "passphrase")->SetValue(passphrase);
          press(d, "submit");
      })
{
}

ask_answer::ask_answer(bool yes)
    : auto_answer("AskDialog", [yes](wxDialog* d) { press(d, yes ? "ok" : "no"); })
{
}

wxTextCtrl* text_of(wxWindow* d, const char* name)
{
    return wxDynamicCast(find_named(d, name), wxTextCtrl);
}

wxListBox* list_of(wxWindow* d)
{
    return wxDynamicCast(find_named(d, "ID_LISTBOX1"), wxListBox);
}

void double_click(wxListBox* list, int row)
{
    list->SetSelection(row);
    wxCommandEvent ev(wxEVT_LISTBOX_DCLICK, list->GetId());
    ev.SetEventObject(list);
    ev.SetInt(row);
    list->ProcessWindowEvent(ev);
}

// Gives the first exact match, or -1 when the key is not listed; -1 must not be used as an index.
int index_of_key(const wxArrayString& ids, const wxString& id)
{
    for (size_t i = 0; i < ids.GetCount(); ++i)
        if (ids[i] == id)
            return int(i);
    return -1;
}

gpg_dialogs::gpg_dialogs() : notes(recorded) {}

void gpg_dialogs::SetUp()
{
    // Comes first because it prepares the asker_ used next.
    real_gpg::SetUp();
    // The dialogs' yes/no questions show their window, which ask_answer answers.
    asker_->pass_on(ask_kind::yes_no);
    install_gnupg_dialogs(); // the passphrase request, typed into by the tests
    recorded.clear();
    set_message_sink(&recording_sink);
    user = std::make_unique<scripted_asker>();
    for (ask_kind k : {ask_kind::folder, ask_kind::yes_no, ask_kind::text, ask_kind::passphrase, ask_kind::pick_key})
        user->pass_on(k);
    user->cancel_unscripted(ask_kind::file); // a selector nobody answers is cancelled
    // The dialogs' closing ticks come every 50 ms here instead of every 1000.
    gpg_dialog_tick_ms = 50;
    // With no remembered folders, the first selector of a test starts from docpath or cryptpath.
    last_doc_dir.clear();
    last_cipher_dir.clear();
    docpath = dir.path() + "/docs";
    cryptpath = dir.path() + "/ciphers";
}

void gpg_dialogs::TearDown()
{
    user.reset();
    set_gpg_key_maker(nullptr);
    gpg_dialog_tick_ms = 1000;
    install_core_dialogs();
    real_gpg::TearDown();
}

bool gpg_dialogs::shown(const wxString& text) const
{
    for (const shown_note& n : recorded)
        if (n.text == text)
            return true;
    return false;
}

// For messages that go on with GnuPG's own lines; shown() wants the whole text to match.
bool gpg_dialogs::shown_start(const wxString& start) const
{
    for (const shown_note& n : recorded)
        if (n.text.StartsWith(start))
            return true;
    return false;
}

int gpg_dialogs::run_with_input(std::vector<wxString> args, const wxString& input)
{
    gpg_argv argv{f().word};
    // GnuPG 2 normally asks for passphrases through its agent. Loopback makes it accept one from
    // --passphrase-fd, as GnuPG 1 does without the option.
    if (f().v2)
        argv.insert(argv.end(), {"--pinentry-mode", "loopback"});
    argv.insert(argv.end(), args.begin(), args.end());
    wxArrayString in, out, err;
    in.Add(input);
    gpg_run(argv, in, out, err, wxString(), 120000);
    // A program that did not exit by itself gives -1, which cannot be taken for the success status
    // 0.
    return gpg_process.exited ? gpg_process.exit_status : -1;
}
