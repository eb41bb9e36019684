#pragma once
// The one scripted answerer of the tests: a queue of answers to the
// questions of core/ask_user.h. Each question takes the front answer, which
// must be of the kind asked and, where the test gave one, for that text (the
// question, the prompt or the selector's caption). A question nobody
// scripted, or an answer left unused when the answerer goes, fails the test.
// It installs itself while it lives and puts the previous asker back.
#include "core/ask_user.h"

#include <deque>
#include <optional>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class ask_kind { file, folder, yes_no, text, passphrase, pick_key };
const char* ask_kind_name(ask_kind kind);

// One question as it was asked.
struct asked_question {
    ask_kind kind = ask_kind::yes_no;
    wxString text;       // question, prompt or caption
    wxString prompt;     // a text or passphrase question's prompt
    file_question file;  // a file question's details
    wxString start;      // a folder question's start folder
    key_side side = key_side::private_key;
    bool default_no = false; // a yes/no question's default button is "No"
    wxWindow* parent = nullptr;
};

class scripted_asker : public user_asker {
public:
    // times: how many questions the answer takes. any_number makes a
    // standing answer: at least one question and every further one of its
    // kind until the next answer of that kind; questions of other kinds go
    // past it. maybe is a standing answer that may go unused too (a table
    // whose rows differ in whether they ask).
    static constexpr int any_number = -1;
    static constexpr int maybe = -2;

    scripted_asker();
    ~scripted_asker() override;
    scripted_asker(const scripted_asker&) = delete;
    scripted_asker& operator=(const scripted_asker&) = delete;

    // A chosen file (several for a multiple selector); an empty path is a cancel.
    scripted_asker& file(const wxString& path, const wxString& expect = {}, int times = 1);
    scripted_asker& files(const std::vector<wxString>& paths, const wxString& expect = {}, int times = 1);
    // A file answer made from the question (checks on it go in there too).
    scripted_asker& file_by(std::function<wxString(const file_question&)> make, int times = 1);
    scripted_asker& folder(const wxString& path, const wxString& expect = {});
    scripted_asker& yes(const wxString& expect = {}, int times = 1);
    scripted_asker& no(const wxString& expect = {}, int times = 1);
    // A yes/no question's window closed with neither button.
    scripted_asker& closed(const wxString& expect = {}, int times = 1);
    // A yes/no answer made from the question.
    scripted_asker& yes_no_by(std::function<yes_no_answer(const wxString& question)> make, int times = 1);
    // A line of text or a passphrase; cancelled = true answers Cancel.
    scripted_asker& text(const wxString& answer, const wxString& expect = {}, bool cancelled = false);
    scripted_asker& passphrase(const wxString& answer, const wxString& expect = {},
                               bool cancelled = false, int times = 1);
    // A passphrase made from the prompt and the field's first text.
    scripted_asker& passphrase_by(std::function<wxString(const wxString& prompt, const wxString& first)> make,
                                  const wxString& expect = {}, int times = 1);
    // A key picker: act runs in the picker's place and gives its modal result.
    scripted_asker& key(key_side side, std::function<int(wxWindow* parent, ell_pubkey* target)> act,
                        int times = 1);

    // Questions of this kind go on to the asker this one replaced (the
    // program's windows, which a scenario drives), unscripted.
    scripted_asker& pass_on(ask_kind kind);
    // As pass_on, for the questions of that kind for which which is true.
    scripted_asker& pass_on_if(ask_kind kind, std::function<bool(const wxString& text)> which);

    // Questions of this kind that find no scripted answer are cancelled
    // (recorded, nothing chosen) instead of failing the test: for dialog
    // tests that press a chooser's button many times.
    scripted_asker& cancel_unscripted(ask_kind kind);

    // Runs act when the answer scripted last is given, before it is
    // returned (another instance ends meanwhile, a file appears...).
    scripted_asker& when_asked(std::function<void()> act);

    // Every question asked so far, in order.
    const std::vector<asked_question>& asked() const { return asked_; }
    size_t unused() const { return queue_.size(); }

    std::vector<wxString> choose_files(wxWindow* parent, const file_question& q) override;
    wxString choose_folder(wxWindow* parent, const wxString& message, const wxString& start) override;
    yes_no_answer yes_no(wxWindow* parent, const wxString& question, bool default_no) override;
    bool line_of_text(wxWindow* parent, const wxString& prompt, wxString& answer) override;
    bool passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                    wxString& answer) override;
    int pick_key(wxWindow* parent, key_side side, ell_pubkey* target) override;

private:
    struct answer {
        ask_kind kind = ask_kind::yes_no;
        wxString expect;
        std::vector<wxString> paths;
        wxString text;
        yes_no_answer said = yes_no_answer::no;
        bool cancelled = false;
        key_side side = key_side::private_key;
        std::function<int(wxWindow*, ell_pubkey*)> act;
        std::function<void()> when_asked;
        std::function<wxString(const file_question&)> make_path;
        std::function<wxString(const wxString&, const wxString&)> make_text;
        std::function<yes_no_answer(const wxString&)> make_said;
        int times = 1;
        int taken = 0;
    };
    static answer make(ask_kind kind, const wxString& expect);
    static bool standing(const answer& a);
    scripted_asker& push(answer a);
    scripted_asker& yes_no_said(yes_no_answer said, const wxString& expect, int times);
    // The answer for this question; none when the test has failed.
    std::optional<answer> take(const asked_question& q);

    bool passed(ask_kind kind, const wxString& text) const;
    // A text or passphrase answer into reply (cleared when cancelled).
    bool typed(ask_kind kind, wxWindow* parent, const wxString& prompt, const wxString& text, wxString& reply);

    std::deque<answer> queue_;
    std::vector<ask_kind> passed_on_;
    std::vector<std::pair<ask_kind, std::function<bool(const wxString&)>>> passed_if_;
    std::vector<ask_kind> cancelled_;
    std::vector<asked_question> asked_;
    user_asker* previous_;
};
