/*
 * Answers the program's questions from a queue that the test fills through chained calls. Each
 * asker method first lets passed-on questions go to the previous asker; otherwise it describes the
 * question and gives it to take, which records it, picks the matching answer and counts its use.
 * The method then turns that answer into its own return type, calling the test's function where
 * one was given. When take has no answer, the test has already been marked as failed and the
 * method returns what a cancel would, so the program under test can go on.
 */
#include "tests/support/scripted_asker.h"

#include <algorithm>
#include <gtest/gtest.h>

const char* ask_kind_name(ask_kind kind)
{
    switch (kind) {
    case ask_kind::file: return "file";
    case ask_kind::folder: return "folder";
    case ask_kind::yes_no: return "yes/no";
    case ask_kind::text: return "text";
    case ask_kind::passphrase: return "passphrase";
    case ask_kind::pick_key: return "pick key";
    }
    return "?";
}

namespace {
asked_question asked_as(ask_kind kind, const wxString& text)
{
    asked_question q;
    q.kind = kind;
    q.text = text;
    return q;
}
} // namespace

scripted_asker::answer scripted_asker::make(ask_kind kind, const wxString& expect)
{
    answer a;
    a.kind = kind;
    a.expect = expect;
    return a;
}

// The asker that was in place is kept for passed-on questions and put back by the destructor, so
// nested instances must end in reverse order of their making.
scripted_asker::scripted_asker() : previous_(install_user_asker(this)) {}

scripted_asker::~scripted_asker()
{
    install_user_asker(previous_);
    for (const answer& a : queue_)
        if (a.times != maybe && (a.times != any_number || a.taken == 0))
            ADD_FAILURE() << "an unused " << ask_kind_name(a.kind) << " answer"
                          << (a.expect.empty() ? std::string() : " for \"" + a.expect.utf8_string() + "\"");
}

scripted_asker& scripted_asker::push(answer a)
{
    queue_.push_back(std::move(a));
    return *this;
}

scripted_asker& scripted_asker::file(const wxString& path, const wxString& expect, int times)
{
    // An empty path becomes an empty list, which choose_files returns as its cancel, rather than a
    // list holding one empty name.
    return files(path.empty() ? std::vector<wxString>{} : std::vector<wxString>{path}, expect, times);
}

scripted_asker& scripted_asker::files(const std::vector<wxString>& paths, const wxString& expect, int times)
{
    answer a = make(ask_kind::file, expect);
    a.paths = paths;
    a.times = times;
    return push(std::move(a));
}

scripted_asker& scripted_asker::file_by(std::function<wxString(const file_question&)> make, int times)
{
    // The parameter make hides the static function of that name, hence the qualified call.
    answer a = scripted_asker::make(ask_kind::file, {});
    a.make_path = std::move(make);
    a.times = times;
    return push(std::move(a));
}

scripted_asker& scripted_asker::folder(const wxString& path, const wxString& expect)
{
    answer a = make(ask_kind::folder, expect);
    a.text = path;
    return push(std::move(a));
}

scripted_asker& scripted_asker::yes_no_said(yes_no_answer said, const wxString& expect, int times)
{
    answer a = make(ask_kind::yes_no, expect);
    a.said = said;
    a.times = times;
    return push(std::move(a));
}

scripted_asker& scripted_asker::yes(const wxString& expect, int times)
{
    return yes_no_said(yes_no_answer::yes, expect, times);
}

scripted_asker& scripted_asker::no(const wxString& expect, int times)
{
    return yes_no_said(yes_no_answer::no, expect, times);
}

scripted_asker& scripted_asker::closed(const wxString& expect, int times)
{
    return yes_no_said(yes_no_answer::closed, expect, times);
}

scripted_asker& scripted_asker::yes_no_by(std::function<yes_no_answer(const wxString&)> make, int times)
{
    answer a = scripted_asker::make(ask_kind::yes_no, {});
    a.make_said = std::move(make);
    a.times = times;
    return push(std::move(a));
}

scripted_asker& scripted_asker::text(const wxString& reply, const wxString& expect, bool cancelled)
{
    answer a = make(ask_kind::text, expect);
    a.text = reply;
    a.cancelled = cancelled;
    return push(std::move(a));
}

scripted_asker& scripted_asker::passphrase(const wxString& reply, const wxString& expect, bool cancelled,
                                           int times)
{
    answer a = make(ask_kind::passphrase, expect);
    a.text = reply;
    a.cancelled = cancelled;
    a.times = times;
    return push(std::move(a));
}

scripted_asker& scripted_asker::passphrase_by(std::function<wxString(const wxString&, const wxString&)> make,
                                              const wxString& expect, int times)
{
    answer a = scripted_asker::make(ask_kind::passphrase, expect);
    a.make_text = std::move(make);
    a.times = times;
    return push(std::move(a));
}

scripted_asker& scripted_asker::key(key_side side, std::function<int(wxWindow*, ell_pubkey*)> act, int times)
{
    answer a = make(ask_kind::pick_key, {});
    a.side = side;
    a.act = std::move(act);
    a.times = times;
    return push(std::move(a));
}

scripted_asker& scripted_asker::pass_on(ask_kind kind)
{
    passed_on_.push_back(kind);
    return *this;
}

scripted_asker& scripted_asker::cancel_unscripted(ask_kind kind)
{
    cancelled_.push_back(kind);
    return *this;
}

scripted_asker& scripted_asker::pass_on_if(ask_kind kind, std::function<bool(const wxString&)> which)
{
    passed_if_.emplace_back(kind, std::move(which));
    return *this;
}

// Whether the question bypasses the script. Passed questions use up no answer and do not appear in
// asked(). Without a previous asker nothing can pass, and the question goes to the queue.
bool scripted_asker::passed(ask_kind kind, const wxString& text) const
{
    if (!previous_)
        return false;
    if (std::find(passed_on_.begin(), passed_on_.end(), kind) != passed_on_.end())
        return true;
    for (const auto& p : passed_if_)
        if (p.first == kind && p.second(text))
            return true;
    return false;
}

// Attaches to the last answer in the queue, so it must directly follow the call that scripted it;
// a second call on the same answer replaces the first action.
scripted_asker& scripted_asker::when_asked(std::function<void()> act)
{
    if (queue_.empty())
        ADD_FAILURE() << "when_asked before any answer";
    else
        queue_.back().when_asked = std::move(act);
    return *this;
}

bool scripted_asker::standing(const answer& a)
{
    return a.times == any_number || a.times == maybe;
}

// Finds the answer in three steps: walk past or drop standing answers, check what is left at
// position i against the question's kind and text, then count the use and return a copy. An empty
// result means a failure was already reported.
std::optional<scripted_asker::answer> scripted_asker::take(const asked_question& q)
{
    // Recorded before any matching, so asked() also holds questions that fail or are cancelled.
    asked_.push_back(q);
    // Standing answers (any_number, maybe) let other kinds pass; one that
    // has been given, or a maybe, makes way for the next answer of its kind.
    size_t i = 0;
    // Example: the queue is yes (any_number, already taken), file, no. A file question steps over
    // the yes and takes the file answer. The next yes/no question finds the used yes at the front
    // and a later answer of its kind, so the yes is erased and the no is given.
    while (i < queue_.size()) {
        const answer& a = queue_[i];
        const bool same = a.kind == q.kind && (q.kind != ask_kind::pick_key || a.side == q.side);
        if (!same) {
            if (standing(a)) {
                ++i;
                continue;
            }
            // A counted answer of another kind is not stepped over: the order of the script
            // counts, and the check below reports the mismatch.
            break;
        }
        // An any_number answer must be given once before it can make way; a maybe gives way at
        // once, even unused.
        if (standing(a) && (a.taken > 0 || a.times == maybe)) {
            bool later = false;
            for (size_t j = i + 1; j < queue_.size() && !later; ++j)
                later = queue_[j].kind == a.kind;
            if (later) {
                // i stays as it is, since the erasure moves the next answer into this position.
                queue_.erase(queue_.begin() + long(i));
                continue;
            }
        }
        break;
    }
    // Reached with an empty queue or one holding only standing answers of other kinds. Cancelling
    // applies only here, so a counted answer of another kind still in front makes the test fail
    // even for a kind given to cancel_unscripted.
    if (i == queue_.size()) {
        if (std::find(cancelled_.begin(), cancelled_.end(), q.kind) != cancelled_.end()) {
            answer cancel = make(q.kind, {});
            cancel.cancelled = true;
            return cancel;
        }
        ADD_FAILURE() << "an unexpected " << ask_kind_name(q.kind) << " question: \""
                      << q.text.utf8_string() << "\"";
        return std::nullopt;
    }
    answer& a = queue_[i];
    // A mismatch uses the answer up: the test fails once, on the question.
    if (a.kind != q.kind || (q.kind == ask_kind::pick_key && a.side != q.side)) {
        ADD_FAILURE() << "a " << ask_kind_name(q.kind) << " question \"" << q.text.utf8_string()
                      << "\" where a " << ask_kind_name(a.kind) << " answer was next";
        queue_.erase(queue_.begin() + long(i));
        return std::nullopt;
    }
    // An empty expect accepts any text; otherwise the whole text must be equal, not just a part.
    if (!a.expect.empty() && a.expect != q.text) {
        ADD_FAILURE() << "the " << ask_kind_name(q.kind) << " question was \"" << q.text.utf8_string()
                      << "\", not \"" << a.expect.utf8_string() << "\"";
        queue_.erase(queue_.begin() + long(i));
        return std::nullopt;
    }
    ++a.taken;
    if (a.when_asked)
        a.when_asked();
    // A copy: a picker's act may ask questions of its own.
    answer given = a;
    // With times 2 the answer stays after the first question and goes after the second. Standing
    // answers have negative times, so they stay until the loop above drops them.
    if (a.times > 0 && a.taken >= a.times)
        queue_.erase(queue_.begin() + long(i));
    return given;
}

std::vector<wxString> scripted_asker::choose_files(wxWindow* parent, const file_question& fq)
{
    if (passed(ask_kind::file, fq.message))
        return previous_->choose_files(parent, fq);
    asked_question q = asked_as(ask_kind::file, fq.message);
    q.file = fq;
    q.parent = parent;
    const std::optional<answer> a = take(q);
    // A path made from the question takes precedence over the listed ones; an empty one is a
    // cancel.
    if (a && a->make_path) {
        const wxString path = a->make_path(fq);
        return path.empty() ? std::vector<wxString>{} : std::vector<wxString>{path};
    }
    return a ? a->paths : std::vector<wxString>{};
}

wxString scripted_asker::choose_folder(wxWindow* parent, const wxString& message, const wxString& start)
{
    if (passed(ask_kind::folder, message))
        return previous_->choose_folder(parent, message, start);
    asked_question q = asked_as(ask_kind::folder, message);
    q.start = start;
    q.parent = parent;
    const std::optional<answer> a = take(q);
    return a ? a->text : wxString();
}

yes_no_answer scripted_asker::yes_no(wxWindow* parent, const wxString& question, bool default_no)
{
    if (passed(ask_kind::yes_no, question))
        return previous_->yes_no(parent, question, default_no);
    asked_question q = asked_as(ask_kind::yes_no, question);
    q.default_no = default_no;
    q.parent = parent;
    const std::optional<answer> a = take(q);
    // An unscripted question that is cancelled was closed.
    if (!a || a->cancelled)
        return yes_no_answer::closed;
    return a->make_said ? a->make_said(question) : a->said;
}

// Shared by both typed questions; text is what expect is compared with, while prompt is what
// make_text receives.
bool scripted_asker::typed(ask_kind kind, wxWindow* parent, const wxString& prompt, const wxString& text,
                           wxString& reply)
{
    asked_question q = asked_as(kind, text);
    q.prompt = prompt;
    q.parent = parent;
    const std::optional<answer> a = take(q);
    if (!a || a->cancelled) {
        reply.clear();
        return false;
    }
    // On entry reply holds the field's first text, which make_text receives before its result
    // overwrites it.
    reply = a->make_text ? a->make_text(prompt, reply) : a->text;
    return true;
}

bool scripted_asker::line_of_text(wxWindow* parent, const wxString& prompt, wxString& reply)
{
    if (passed(ask_kind::text, prompt))
        return previous_->line_of_text(parent, prompt, reply);
    return typed(ask_kind::text, parent, prompt, prompt, reply);
}

bool scripted_asker::passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                                wxString& reply)
{
    // The caption stands for the question, or the prompt when there is none. The same choice is
    // made for typed below, so pass_on_if and expect see the same text.
    if (passed(ask_kind::passphrase, caption.empty() ? prompt : caption))
        return previous_->passphrase(parent, prompt, caption, reply);
    return typed(ask_kind::passphrase, parent, prompt, caption.empty() ? prompt : caption, reply);
}

int scripted_asker::pick_key(wxWindow* parent, key_side side, ell_pubkey* target)
{
    // A picker has no text of its own, so a pass_on_if function for this kind is called with an
    // empty string.
    if (passed(ask_kind::pick_key, wxString()))
        return previous_->pick_key(parent, side, target);
    // These words only serve failure messages and asked(); key answers carry no expect, and take
    // matches them by side.
    asked_question q = asked_as(ask_kind::pick_key, side == key_side::private_key ? "private key" : "public key");
    q.side = side;
    q.parent = parent;
    const std::optional<answer> a = take(q);
    // act runs on the copy from take, so questions it asks may change the queue. Without an answer
    // the result is 0.
    return a && a->act ? a->act(parent, target) : 0;
}
