/*
 * Defines the two program-wide folder strings, both empty at start.
 */
#include "hashing/docpath.h"

wxString docpath;
wxString last_doc_dir;
