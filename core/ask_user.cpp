/*
 * Forwards questions for the user to one process-wide asker, held in an atomic pointer that
 * doesn't own its object. The free functions read that pointer once per question and either pass
 * the call on or, when it is null, return the headless answer themselves. Askers can be stacked: a
 * layer hands the questions it doesn't override to the one in below_, and the bottom of the chain
 * gives the same headless answers.
 */
#include "core/ask_user.h"
#include "core/question.h"

#include <atomic>

namespace {
std::atomic<user_asker*> current{nullptr};
} // namespace

user_asker* install_user_asker(user_asker* asker)
{
    // The swap and the read of the old pointer are one step; install_on_top relies on the returned
    // value to link the layer to what it covers.
    return current.exchange(asker);
}

user_asker* installed_user_asker()
{
    return current.load();
}

file_question open_question(const wxString& message, const wxString& folder, const wxString& wildcard,
                            bool multiple)
{
    file_question q;
    q.message = message;
    q.folder = folder;
    q.wildcard = wildcard;
    q.multiple = multiple;
    return q;
}

std::vector<wxString> ask_files(wxWindow* parent, const file_question& q)
{
    // Testing and calling through the same local copy keeps a concurrent removal from turning the
    // call into one through null.
    if (user_asker* a = current.load())
        return a->choose_files(parent, q);
    return {};
}

wxString ask_file(wxWindow* parent, const file_question& q)
{
    // Works on a copy because q is const; a question built with multiple set still yields at most
    // one name here.
    file_question one = q;
    one.multiple = false;
    const std::vector<wxString> chosen = ask_files(parent, one);
    return chosen.empty() ? wxString() : chosen.front();
}

wxString ask_folder(wxWindow* parent, const wxString& message, const wxString& start)
{
    if (user_asker* a = current.load())
        return a->choose_folder(parent, message, start);
    return wxString();
}

yes_no_answer ask_yes_no_or_closed(wxWindow* parent, const wxString& question, bool default_no)
{
    if (user_asker* a = current.load())
        return a->yes_no(parent, question, default_no);
    return yes_no_answer::closed;
}

bool ask_yes_no(wxWindow* parent, const wxString& question, bool default_no)
{
    // Both no and closed become false, so with no asker installed the result is false even when
    // default_no is false.
    return ask_yes_no_or_closed(parent, question, default_no) == yes_no_answer::yes;
}

bool ask_yes_no(const wxString& question, bool default_no)
{
    return ask_yes_no(nullptr, question, default_no);
}

bool ask_text(wxWindow* parent, const wxString& prompt, wxString& answer)
{
    if (user_asker* a = current.load())
        return a->line_of_text(parent, prompt, answer);
    // answer may arrive holding the field's first text, which must not pass for something the user
    // typed.
    answer.clear();
    return false;
}

bool ask_passphrase(wxWindow* parent, const wxString& prompt, wxString& answer, const wxString& caption)
{
    if (user_asker* a = current.load())
        return a->passphrase(parent, prompt, caption, answer);
    answer.clear();
    return false;
}

int ask_pick_key(wxWindow* parent, key_side side, ell_pubkey* target)
{
    if (user_asker* a = current.load())
        return a->pick_key(parent, side, target);
    return 0;
}

std::vector<wxString> asker_layer::choose_files(wxWindow* parent, const file_question& q)
{
    return below_ ? below_->choose_files(parent, q) : std::vector<wxString>{};
}

wxString asker_layer::choose_folder(wxWindow* parent, const wxString& message, const wxString& start)
{
    return below_ ? below_->choose_folder(parent, message, start) : wxString();
}

yes_no_answer asker_layer::yes_no(wxWindow* parent, const wxString& question, bool default_no)
{
    return below_ ? below_->yes_no(parent, question, default_no) : yes_no_answer::closed;
}

bool asker_layer::line_of_text(wxWindow* parent, const wxString& prompt, wxString& answer)
{
    if (below_)
        return below_->line_of_text(parent, prompt, answer);
    answer.clear();
    return false;
}

bool asker_layer::passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                             wxString& answer)
{
    if (below_)
        return below_->passphrase(parent, prompt, caption, answer);
    answer.clear();
    return false;
}

int asker_layer::pick_key(wxWindow* parent, key_side side, ell_pubkey* target)
{
    return below_ ? below_->pick_key(parent, side, target) : 0;
}

void asker_layer::install_on_top()
{
    // Walks down from the top. With C above B above A, B.install_on_top() meets C, then itself,
    // and returns; relinking B over C would make the two forward to each other without end.
    for (user_asker* a = current.load(); a;) {
        if (a == this)
            return;
        // Only layers have a below_, so a plain asker yields null here and ends the walk.
        auto* layer = dynamic_cast<asker_layer*>(a);
        a = layer ? layer->below_ : nullptr;
    }
    below_ = install_user_asker(this);
}
