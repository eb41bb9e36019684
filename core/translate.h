#pragma once
// The translation lookup every message and compared algorithm name passes through.
// No catalogue ships, so it hands the text back unchanged.
#include <wx/string.h>

wxString translated(const wxString& text);
