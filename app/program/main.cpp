// Program entry: the toolkit's main, creating the application object.
#include "app/dialogs/harbinwell_app.h"

wxIMPLEMENT_APP(harbinwellApp);
