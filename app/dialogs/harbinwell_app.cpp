/*
 * Installs the callbacks that the dialogs and the start-up work through, then creates and shows
 * the main window.
 */
#include "app/dialogs/harbinwell_app.h"

#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/startup_steps.h"
#include "bignum/dialogs/pool_priming.h"
#include "core/dialogs/core_dialogs.h"
#include "core/process_start.h"
#include "gnupg/dialogs/gnupg_dialogs.h"
#include "keystore/dialogs/key_asker.h"
#include "session/dialogs/session_dialogs.h"

#include <clocale>
#include <wx/image.h>

harbinwellApp::harbinwellApp()
{
    // Made by the toolkit's entry before anything else runs.
    ignore_file_size_signal();
}

harbinwellApp::~harbinwellApp() = default;

bool harbinwellApp::OnInit()
{
    std::setlocale(LC_ALL, "C.UTF-8");
    wxInitAllImageHandlers();
    // The installs come before the frame is made because its constructor already uses them: it
    // builds the menu bar through the menu hooks and runs the login through the session link.
    // Without the link the login counts as failed and the window closes itself.
    install_core_dialogs();
    install_program_asker();
    install_pool_dialogs();
    install_session_dialogs();
    install_gnupg_dialogs();
    install_startup_dialogs();
    install_priming_hash();
    install_main_menu();
    install_menu_openers();
    auto* frame = new harbinwellFrame(nullptr, -1);
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
