#pragma once
// The maintainer's signature of a shipped file (the domain list): the file's
// path followed by ".ecsm", in the layout of ".ecsg" signature files,
//
//   "Domnam: <name> \n r: <hex> \n s: <hex> \nHash: <hash name> "
//
// verified with maint_pubkey's point on stretch_domain.
#include <cstdio>
#include <string>
#include <wx/string.h>

struct maintainer_signature_fields {
    std::string domain_name; // read and not used: the check always runs on stretch_domain
    std::string r;
    std::string s;
    std::string hash_name;
};

// Field limits in characters; a longer token makes the file unreadable.
constexpr size_t ecsm_domain_name_limit = 50;
constexpr size_t ecsm_number_limit = 800;
constexpr size_t ecsm_hash_name_limit = 50;
// Signed files with a longer path are refused at once.
constexpr size_t maintainer_path_limit = 790;

// 0 when all four fields were read; else 1..4 for the first one that was not.
int read_maintainer_signature(std::FILE* in, maintainer_signature_fields& out);

// One of the nine hash names a maintainer signature may use.
bool maintainer_hash_accepted(const wxString& hash_name);

// True when path + ".ecsm" exists, is well formed and verifies for path.
// Shows no message of its own (the hex reader and the verifier may).
bool check_maintainer_signature(const wxString& path);
