#pragma once
// Every question put to the user goes through here: choose a file or a
// folder, yes/no, a line of text, a passphrase, pick a key. The program's GUI
// installs one asker at start (core/dialogs/wx_asker.h and the key pickers
// on top of it); logic tests install the scripted answerer of tests/support.
// Nothing installed: every question gets its headless answer (nothing
// chosen, no, cancelled), so that no risk is ever taken by default.
#include <vector>
#include <wx/string.h>

class wxWindow;
class ell_pubkey;

// A file selector's question, as the toolkit's selector takes it.
struct file_question {
    wxString message; // the selector's caption
    wxString folder;  // where it starts
    wxString default_name;
    wxString default_ext;
    wxString wildcard;
    bool save = false;             // a save selector
    bool confirm_overwrite = true; // save: false when the caller asks itself
    bool multiple = false;         // open: several files may be chosen
};

// An open selector's question.
file_question open_question(const wxString& message, const wxString& folder, const wxString& wildcard,
                            bool multiple = false);

enum class key_side { private_key, public_key };

// A yes/no question's answer; closed: the window was closed with neither
// button (or nobody could be asked), which callers never take as a yes.
enum class yes_no_answer { yes, no, closed };

class user_asker {
public:
    virtual ~user_asker() = default;
    // The chosen full names; empty after Cancel.
    virtual std::vector<wxString> choose_files(wxWindow* parent, const file_question& q) = 0;
    // The chosen folder; empty after Cancel.
    virtual wxString choose_folder(wxWindow* parent, const wxString& message, const wxString& start) = 0;
    // The answer to a yes/no question; default_no makes "No" the default button.
    virtual yes_no_answer yes_no(wxWindow* parent, const wxString& question, bool default_no) = 0;
    // True with answer set after "OK"; false (answer empty) otherwise.
    // answer comes in as the field's first text.
    virtual bool line_of_text(wxWindow* parent, const wxString& prompt, wxString& answer) = 0;
    // As line_of_text with the typed characters hidden. A caption asks in
    // the titled passphrase box instead. The caller wipes the answer.
    virtual bool passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                            wxString& answer) = 0;
    // The key picker over the stored keys of that side: a private key taken
    // there becomes cur_privkey, a public key is copied into *target after
    // its checks. Its modal result (1 after a load); 0 when nothing was picked.
    virtual int pick_key(wxWindow* parent, key_side side, ell_pubkey* target) = 0;
};

// An asker put on top of the installed one that answers some questions
// itself (a dialog library's own window for its question) and passes every
// other question down; with nothing below, the headless answers.
class asker_layer : public user_asker {
public:
    std::vector<wxString> choose_files(wxWindow* parent, const file_question& q) override;
    wxString choose_folder(wxWindow* parent, const wxString& message, const wxString& start) override;
    yes_no_answer yes_no(wxWindow* parent, const wxString& question, bool default_no) override;
    bool line_of_text(wxWindow* parent, const wxString& prompt, wxString& answer) override;
    bool passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                    wxString& answer) override;
    int pick_key(wxWindow* parent, key_side side, ell_pubkey* target) override;

    // Installs this layer on top of the installed asker; a layer already in
    // the installed stack stays where it is (it would otherwise ask itself).
    void install_on_top();

protected:
    user_asker* below_ = nullptr;
};

// The asker every question goes to; null removes it. Returns the one it
// replaced. The object must outlive its use.
user_asker* install_user_asker(user_asker* asker);
user_asker* installed_user_asker();

// The questions. With nobody to ask: no file, no files, no folder, no
// (closed), cancelled (answer cleared), cancelled (answer cleared), 0.
wxString ask_file(wxWindow* parent, const file_question& q);
std::vector<wxString> ask_files(wxWindow* parent, const file_question& q);
wxString ask_folder(wxWindow* parent, const wxString& message, const wxString& start);
// True only for a yes.
bool ask_yes_no(wxWindow* parent, const wxString& question, bool default_no = false);
// The same question where "No" and the close box lead different ways.
yes_no_answer ask_yes_no_or_closed(wxWindow* parent, const wxString& question, bool default_no = false);
bool ask_text(wxWindow* parent, const wxString& prompt, wxString& answer);
bool ask_passphrase(wxWindow* parent, const wxString& prompt, wxString& answer,
                    const wxString& caption = wxString());
int ask_pick_key(wxWindow* parent, key_side side, ell_pubkey* target = nullptr);
