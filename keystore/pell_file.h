#pragma once
// The ".pell" public-key file: five lines, in the clear,
//   "ID_of_key: %s \n" "Name_of_Keyholder: %s \n" "EllipCurve_Domain_Name: %s \n"
//   "Ax: %s \n" "Ay: %s \n"
// ID, holder's and domain name as UTF-8 tokens (blanks as "_"), the point's
// coordinates as lower-case hex. Reader widths: 300 bytes for the texts, 600
// digits for each coordinate; the writers store nothing wider.
#include <wx/string.h>

class ell_pubkey;

// The reader's and the writers' path limits, in characters.
constexpr size_t pell_read_path_limit = 600;
constexpr size_t pell_write_path_limit = 800;

// 1 when all five fields read: then target's ID, holder's name, domain name,
// x and y are replaced (its neutral flag is left as it was). 0 after a
// message, target unchanged. It checks neither the domain nor the point.
int load_pell(ell_pubkey& target, const wxString& path);

// The list manager's "Export Key": the stored tokens as they are.
int export_stored_pubkey(const ell_pubkey& key, const wxString& path);

// Key making's public export: blanks become "_" in the texts; refused when
// the private key list holds no key with that ID (with stored_id given: no
// key with that one, the ID of the key last stored, loaded or imported).
int export_public_part(const ell_pubkey& key, const wxString& path, const wxString* stored_id = nullptr);
