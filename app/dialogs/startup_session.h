#pragma once
// The session's dialog at start-up: the login (a passphrase check file is
// there) or the first run (a new installation). The program installs the
// session's dialogs (app/dialogs/session_link.cpp); tests install their own
// answer.
#include <functional>

class wxWindow;

struct startup_session_link {
    // Shows the login (first_run false) or the first-run dialog modally with
    // the main window as parent and gives its result (1: logged in).
    std::function<int(wxWindow* parent, bool first_run)> run_dialog;
};

void set_startup_session_link(startup_session_link link);
const startup_session_link& installed_startup_session_link();
