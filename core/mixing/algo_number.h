#pragma once
#include "core/mixing/cipher_rows.h"
#include <wx/string.h>

// The algorithm number of an own-family cipher name (compared after the
// translation lookup); unknown_algorithm for any other name, "aes" included.
// Code holding a cipher_row reads its algo instead.
unsigned algo_number(const wxString& name);
