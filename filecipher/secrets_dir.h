#pragma once
// The secrets folder every secret file of the program lies in. Relative to
// the working directory until the start-up resolves it.
#include <wx/string.h>

extern wxString secrets_dir;
