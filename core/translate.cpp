/*
 * Looks a text up through wxWidgets, or returns it unchanged when no wxTranslations object is set.
 */
#include "core/translate.h"
#include <wx/translation.h>

wxString translated(const wxString& text)
{
    if (!wxTranslations::Get())
        return text;
    return wxGetTranslation(text);
}
