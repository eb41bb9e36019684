#pragma once
// The file dropped on a dialog's file field.
#include <wx/event.h>
#include <wx/string.h>

// The one regular file dropped; empty when nothing was dropped, or (the user
// told why) when more than one file or no existing regular file was.
wxString single_dropped_file(const wxDropFilesEvent& event);
