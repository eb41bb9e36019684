// Program entry: the toolkit's main, creating the application object.
#include "app/dialogs/harbinwell_app.h"
#include "core/process_start.h"

namespace {

// Before any other static object of the program is made (the start-up key
// among them), so that no secret ever sits in a dumpable process.
__attribute__((constructor(101))) void before_any_secret()
{
    refuse_core_dumps();
}

} // namespace

wxIMPLEMENT_APP(harbinwellApp);
