#pragma once
// Questions the session's computing code puts to the user. Yes/no questions
// go through core/question.h (ask_yes_no: only "Ok" is a yes). The one-line
// answer (AskInput, 90 seconds) goes through here: the dialog layer installs
// it, tests install their answer; without one the question is cancelled.
#include <functional>
#include <wx/string.h>

// True with *answer set after "OK"; false after Cancel or the time-out.
using text_question = std::function<bool(const wxString& prompt, wxString& answer)>;
void set_text_question(text_question question);
bool ask_text(const wxString& prompt, wxString& answer);
