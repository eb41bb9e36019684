#pragma once
// A verifying dialog handed a signature or timestamp file as its document.
#include <wx/string.h>

class wxWindow;

// A name ending ".ecsg" or ".ects" is first asked about with question: "Yes"
// keeps it, "No" turns to the file it belongs to (the name without that
// ending) when that file exists. False when nothing is to be taken: a closed
// question, or "No" with no such file.
bool settle_unusual_name(wxWindow* parent, const wxString& question, wxString& name);
