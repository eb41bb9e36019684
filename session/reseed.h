#pragma once
// Stirring typed text into the random pool: the text's UTF-8 bytes are
// developed (the weak-input warning for 2 to 24 bytes) into
// scratch_longnumber and mixed into random_pool; then the success message.
#include <wx/string.h>

void reseed_from_text(const wxString& text);
