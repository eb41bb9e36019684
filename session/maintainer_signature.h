#pragma once
// The maintainer's signature of a shipped file (the domain list): the file's
// path followed by ".ecsm", a signature file in the ".ecsg" layout read by
// ecc/signature_file with the verification widths and the nine hash names a
// maintainer signature may use, verified with maint_pubkey's point on
// stretch_domain (the domain name in the file is read and not used).
#include <cstddef>
#include <wx/string.h>

// Signed files with a longer path are refused at once.
constexpr size_t maintainer_path_limit = 790;

// True when path + ".ecsm" exists, is well formed and verifies for path.
// Shows no message of its own (the hex reader and the verifier may).
bool check_maintainer_signature(const wxString& path);
