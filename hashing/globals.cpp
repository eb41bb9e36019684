/*
 * Defines the two shared folder strings, both empty at start.
 */
#include "hashing/globals.h"

wxString docpath;
wxString last_doc_dir;
