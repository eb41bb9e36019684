/*
 * Holds one program-wide question function; a later set_text_question replaces it, and an empty
 * one cancels.
 */
#include "session/session_questions.h"

namespace {
text_question installed;
}

void set_text_question(text_question question)
{
    installed = std::move(question);
}

bool ask_text(const wxString& prompt, wxString& answer)
{
    if (!installed) {
        answer.clear();
        return false;
    }
    return installed(prompt, answer);
}
