/*
 * Blanks a text's characters in place, then empties it.
 */
#include "core/wipe_text.h"

void wipe_text(wxString& text)
{
    for (size_t i = 0; i < text.length(); ++i)
        text[i] = wxUniChar(' ');
    text.clear();
}
