#pragma once
// The GnuPG dialogs against real GnuPG: the real_gpg homes, the passphrase
// request installed (the test types into it), messages recorded instead of
// shown, file selectors answered from a queue, short closing ticks.
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "tests/gnupg/real_gpg.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>
#include <wx/timer.h>

class wxTextCtrl;
class wxListBox;

struct shown_note {
    wxString text;
    int seconds;
};

// Acts on every modal dialog of that name that shows while it lives.
class auto_answer : public wxTimer {
public:
    auto_answer(const wxString& dialog_name, std::function<void(wxDialog*)> action);
    ~auto_answer() override;
    void Notify() override;
    int times = 0;

private:
    wxString name_;
    std::function<void(wxDialog*)> action_;
};

// Types the text into every passphrase request and submits it.
struct pw_typist : auto_answer {
    explicit pw_typist(const wxString& passphrase);
};
// Answers every AskDialog with "ok" or "no".
struct ask_answer : auto_answer {
    explicit ask_answer(bool yes);
};

// Messages recorded instead of shown, while it lives.
struct recorded_messages {
    recorded_messages();
    ~recorded_messages();
    std::vector<shown_note>& notes;
};

// Presses "stop" in the busy window from inside the runner's own event
// pumping: with gpg_busy_after_ms at 0 the window is up before the run first
// pumps events, and a pending call is one of the events it pumps.
struct busy_stopper {
    busy_stopper();
    ~busy_stopper();
    void arm();
    int pressed = 0;
    wxString text;                 // what the window said
    int others_shown = 0;          // other windows showing meanwhile
    bool others_enabled = false;   // whether one of them took input

private:
    std::unique_ptr<wxTimer> poll_;
};
// The busy window while it shows, else null.
wxDialog* shown_busy_window();

wxTextCtrl* text_of(wxWindow* d, const char* name);
wxListBox* list_of(wxWindow* d);
void double_click(wxListBox* list, int row);
int index_of_key(const wxArrayString& ids, const wxString& id);

class gpg_dialogs : public real_gpg {
protected:
    void SetUp() override;
    void TearDown() override;

    bool shown(const wxString& text) const;
    bool shown_start(const wxString& start) const;
    // A reference run of the flavour's program with standard input.
    int run_with_input(std::vector<wxString> args, const wxString& input);

    std::vector<shown_note>& notes;
    // The file selectors' answers in turn; the dialogs' other questions are
    // the real windows the tests drive.
    std::unique_ptr<scripted_asker> user;
    temp_dir dir;

public:
    gpg_dialogs();
};
