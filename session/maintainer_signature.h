#pragma once
// The maintainer's signature of a shipped file (the domain list): the file's
// path followed by ".ecsm", a signature file in the ".ecsg" layout read by
// ecc/signature_file with the verification widths, verified with
// maint_pubkey's point on stretch_domain (the domain name in the file is read
// and not used). Its hash must be one of the maintainer's names
// (maintainer_signature_hashes) that may prove a document (proof_hash):
// "sha2", "sha4", "Tolvas_lx", "Tolvas_lx3", "Tolvas_lc"; a signature under
// any other is refused like a forged one.
#include <cstddef>
#include <wx/string.h>

// Signed files with a longer path are refused at once.
constexpr size_t maintainer_path_limit = 790;

// True when path + ".ecsm" exists, is well formed and verifies for path.
// Shows no message of its own (the hex reader and the verifier may).
bool check_maintainer_signature(const wxString& path);
