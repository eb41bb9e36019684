#pragma once
// The folder a path puts its file in, in the two forms the callers use.
#include <wx/string.h>

// All before the last slash ("/" for a file at the root); empty for a bare name.
inline wxString folder_part(const wxString& path)
{
    const int slash = path.Find('/', true);
    if (slash == wxNOT_FOUND)
        return wxString();
    return slash == 0 ? wxString("/") : path.Left(size_t(slash));
}

// The same with its closing slash, ready to take a file name; empty for a bare name.
inline wxString folder_of(const wxString& path)
{
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? wxString() : path.Left(size_t(slash) + 1);
}
