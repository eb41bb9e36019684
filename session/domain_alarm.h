#pragma once
// The question put to the user when the domain list fails both its MAC and
// the maintainer signature. Computing code asks through here; the dialog
// layer installs the alarm dialog (session/dialogs/session_dialogs.h), tests
// install their answer. Answers: 2 accept the list, 1 check all domains,
// 0 start on the minimal list, 5101 (the toolkit's cancel id) when the alarm
// was closed by its close box.
#include <functional>

using domain_alarm_question = std::function<int()>;

constexpr int domain_alarm_accept = 2;
constexpr int domain_alarm_check_all = 1;
constexpr int domain_alarm_minilist = 0;
constexpr int domain_alarm_closed = 5101;

// Empty: no window to ask in; the answer is domain_alarm_closed.
void set_domain_alarm_question(domain_alarm_question question);
int ask_domain_alarm();
