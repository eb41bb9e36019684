// Dialog tests: a real toolkit under Xvfb, with the message dialogs installed.
#include "core/dialogs/core_dialogs.h"
#include "core/globals.h"
#include "core/process_start.h"
#include "tests/support/skip_report.h"

#include <clocale>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ignore_file_size_signal();
    ::testing::InitGoogleTest(&argc, argv);
    install_skip_report(argv[0]);
    // wxEntryStart works on the application object set here, so it has to exist first;
    // wxEntryCleanup deletes it.
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "no display: dialog tests need one (run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    // Comes after the toolkit's start, which may itself set the locale from the environment.
    std::setlocale(LC_ALL, "C.UTF-8");
    gui_mode = 1;
    install_core_dialogs();
    // Kept in rc so that the toolkit is closed down before main returns.
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
