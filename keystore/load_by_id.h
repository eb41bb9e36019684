#pragma once
// Loading a stored key by its ID without asking the user. Each reads one key
// list (read only: its cipher stays as it is), fills a working record, and
// changes the target only after every check has passed: a missing field, a
// bad number, an unknown domain or a point off its curve leaves the target
// as it was. The key's domain is cur_domain when the names are equal, else
// the domain_list entry of that name; cur_domain is never changed.
#include <wx/string.h>

class ell_pubkey;
class ell_privkey;

// 1 when the key was loaded into target.
int load_pubkey_by_id(ell_pubkey& target, const wxString& id);

// 1 when the key was loaded: target's d (deciphered under session_key, its
// buffer locked in memory), domain name, ID and holder's name (each "_" of
// it turned into " "); target's point is not touched.
int load_privkey_by_id(ell_privkey& target, const wxString& id);
