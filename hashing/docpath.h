#pragma once
// The default folder for document file dialogs (program-wide; the settings
// file and the Settings dialog set it, the file selectors start in it).
#include <wx/string.h>

extern wxString docpath;
