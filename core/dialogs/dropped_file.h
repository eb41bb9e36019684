#pragma once
// The file dropped on a dialog's file field.
#include <functional>
#include <wx/event.h>
#include <wx/string.h>

// The one regular file dropped; empty when nothing was dropped, or (the user
// told why) when more than one file or no existing regular file was.
wxString single_dropped_file(const wxDropFilesEvent& event);

// A file field's drop handler: with the busy cursor and the "Adding file"
// note up (the dialog held still), the one regular file dropped goes to take;
// nothing reaches it when no usable file was dropped.
void take_dropped_file(const wxDropFilesEvent& event, const std::function<void(const wxString&)>& take);
