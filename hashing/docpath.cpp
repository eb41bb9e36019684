#include "hashing/docpath.h"

wxString docpath;
