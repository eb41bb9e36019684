#pragma once
// The default folder for document file dialogs (program-wide; the settings
// file and the Settings dialog set it, the file selectors start in it).
#include <wx/string.h>

extern wxString docpath;
// Folder of the file last chosen in a signing, verifying or timestamp file
// selector, without a trailing separator; empty until one is.
extern wxString last_doc_dir;
