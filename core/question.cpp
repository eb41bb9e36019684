/*
 * Routes a yes/no question to one of two replaceable functions, held in atomics so that threads
 * can set and read them concurrently. An installed test_answerer comes first and bypasses the GUI
 * checks.
 */
#include "core/question.h"
#include "core/globals.h"
#include "core/gui_mode.h"

#include <atomic>

namespace {
std::atomic<question_fn> dialog_asker{nullptr};
std::atomic<question_fn> test_answerer{nullptr};
} // namespace

void set_question_sink(question_fn asker)
{
    dialog_asker = asker;
}

void set_question_answerer(question_fn answerer)
{
    test_answerer = answerer;
}

bool ask_yes_no(const wxString& question, bool default_no)
{
    if (question_fn answer = test_answerer.load())
        return answer(question, default_no);
    // Loaded once, so the pointer tested is also the one called.
    question_fn asker = dialog_asker.load();
    // Nobody can be asked: a risk is never taken by default.
    if (!gui_mode || !asker || !on_gui_thread())
        return false;
    return asker(question, default_no);
}
