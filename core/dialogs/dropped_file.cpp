/*
 * Narrows a drop to one usable path and hands it to a callback. take_dropped_file puts up the wait
 * display and leaves the checks, and the messages about rejected drops, to single_dropped_file.
 */
#include "core/dialogs/dropped_file.h"
#include "core/files/regular_files.h"

#include "core/messages.h"
#include "core/translate.h"

#include <sys/stat.h>
#include <wx/busyinfo.h>
#include <wx/utils.h>

wxString single_dropped_file(const wxDropFilesEvent& event)
{
    if (event.GetNumberOfFiles() <= 0)
        return wxString();
    if (event.GetNumberOfFiles() > 1) {
        throwmsg(translated("Can only enter single filename here.\nDrop rejected!"), 3);
        return wxString();
    }
    const wxString path = event.GetFiles()[0];
    if (!regular_file_exists(path)) {
        throwmsg(translated("File does not exist\nDrop rejected!"), 5);
        return wxString();
    }
    return path;
}

void take_dropped_file(const wxDropFilesEvent& event, const std::function<void(const wxString&)>& take)
{
    // Tested first, so that an empty drop does not flash the wait window.
    if (event.GetNumberOfFiles() <= 0)
        return;
    wxBusyCursor cursor;
    // Lasts until the function returns, so take also runs with the windows disabled.
    wxWindowDisabler disabler;
    wxBusyInfo info(translated("Adding file, wait please..."));
    const wxString path = single_dropped_file(event);
    if (!path.empty())
        take(path);
}
