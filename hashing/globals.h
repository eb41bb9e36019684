#pragma once
// Process-wide values of the hashing library.
#include <wx/string.h>

// The default folder for document file dialogs (the settings file and the
// Settings dialog set it, the file selectors start in it).
extern wxString docpath;
// Folder of the file last chosen in a signing, verifying or timestamp file
// selector, without a trailing separator; empty until one is.
extern wxString last_doc_dir;
