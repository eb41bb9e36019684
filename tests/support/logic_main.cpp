// Logic tests: no display, messages print to standard output. wxBase is
// initialised, since the toolkit's joinable threads need it.
#include "core/globals.h"
#include "core/process_start.h"
#include "tests/support/skip_report.h"

#include <clocale>
#include <gtest/gtest.h>
#include <wx/init.h>

// The toolkit's library is not built for ThreadSanitizer: the inlined check of
// its lazily made thread-bookkeeping mutex (first made by whichever worker
// ends first) is invisible to it and reads as a race. Only reports with a
// toolkit mutex constructor on one side are dropped.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:wxMutex::wxMutex\n";
}

int main(int argc, char** argv)
{
    ignore_file_size_signal();
    std::setlocale(LC_ALL, "C.UTF-8");
    gui_mode = 0;
    ::testing::InitGoogleTest(&argc, argv);
    install_skip_report(argv[0]);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        fprintf(stderr, "could not initialise wxBase\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
