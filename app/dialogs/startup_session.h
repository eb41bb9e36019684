#pragma once
// What the main window's start-up asks of the session, installed by the
// program (app/dialogs/session_link.cpp) or by a test: the login or
// first-run dialog, the key the login checked, and whether a session is
// logged in.
#include <functional>

class longnumber;
class wxWindow;

struct startup_session_link {
    // Shows the login (first_run false) or the first-run dialog modally with
    // the main window as parent and gives its result (1: logged in).
    std::function<int(wxWindow* parent, bool first_run)> run_dialog;
    // The key the login checked the passphrase with (the legacy key after a
    // legacy-road login): the pool file is read under it. Empty or null:
    // session_key.
    std::function<const longnumber*()> verified_key;
    // Whether a session is logged in (the pool is saved only then).
    std::function<bool()> logged_in;
    // Where the placeholder is made (the reseeding's number); null: a
    // number of the start-up's own.
    longnumber* scratch = nullptr;
};

void set_startup_session_link(startup_session_link link);
const startup_session_link& installed_startup_session_link();
