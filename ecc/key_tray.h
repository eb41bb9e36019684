#pragma once
// The key tray folder, with its trailing separator: exported public keys and
// domain files go here. Start-up resolves it; until then it is "key_tray/"
// relative to the working directory.
#include <wx/string.h>

extern wxString key_tray_dir;
