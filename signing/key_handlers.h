#pragma once
// The verification dialog's four key handlers, after their pickers: taking a
// picked stored key, importing a ".pell" file, storing the key as the fields
// show it, and adopting a curve domain from a ".elps" file. Messages through
// core; each returns true when it changed what it says it changes.
#include <wx/string.h>

class ell_pubkey;
class ellipdomain;

// cur_pubkey := work_key; default_pubkey_name := its ID.
void adopt_picked_key(const ell_pubkey& work_key);

// work_key := the file's key when its domain is known (cur_domain or the
// list) and its point may sign; cur_pubkey follows. Otherwise work_key is
// restored and false.
bool import_key_file(ell_pubkey& work_key, const wxString& path);

// work_key := the fields (blanks as "_"); appended to both public lists when
// its domain is listed, its point may sign, its ID is free and every field
// fits the lists.
bool store_key(ell_pubkey& work_key, const wxString& id, const wxString& name,
               const wxString& domain, const wxString& ax, const wxString& ay);

// Longest domain-file path: characters of the name, bytes of its narrow form.
constexpr size_t domain_path_name_limit = 800;
constexpr size_t domain_path_narrow_limit = 1601;

// Reads the file into a domain of its own and makes it cur_domain only when
// it read whole, its base point is on the curve, domain_test passed and its
// name is not that of a built-in or listed domain with other numbers.
// An empty path does nothing.
bool load_system_domain(const wxString& path);

// Equal names with other numbers (p, A, B, q, G).
bool same_domain_numbers(const ellipdomain& a, const ellipdomain& b);
