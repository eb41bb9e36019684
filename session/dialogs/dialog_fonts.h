#pragma once
// The session dialogs' one face: "Sans", Swiss family, normal slant.
#include <wx/font.h>

inline wxFont session_font(int points, wxFontWeight weight = wxFONTWEIGHT_NORMAL)
{
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, weight, false, "Sans",
                  wxFONTENCODING_DEFAULT);
}
