#pragma once
#include <wx/string.h>

// The algorithm number of an own-family cipher name (compared after the
// translation lookup); 1001 for any other name, "aes" included.
unsigned algo_number(const wxString& name);

constexpr unsigned unknown_algorithm = 1001;
