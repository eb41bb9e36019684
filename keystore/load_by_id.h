#pragma once
// Loading a stored key by its ID without asking the user. Each reads one key
// list (read only: its cipher stays as it is), fills a working record, and
// changes the target only after every check has passed: a missing field, a
// bad number, an unknown domain, a point off its curve or one that
// public_point_check refuses (the base point, ...) leaves the target as it
// was. The key's domain is cur_domain when the names are equal, else
// the domain_list entry of that name; cur_domain is never changed.
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"

#include <string>
#include <vector>
#include <wx/string.h>

class ell_pubkey;
class ellipdomain;
class ellpoint;
class ell_privkey;
class longnumber;

// 1 when the key was loaded into target.
int load_pubkey_by_id(ell_pubkey& target, const wxString& id);

// 1 when the key was loaded: target's d (deciphered under session_key, its
// buffer locked in memory), domain name, ID and holder's name (each "_" of
// it turned into " "); target's point is not touched.
int load_privkey_by_id(ell_privkey& target, const wxString& id);

// The read-only lookup the loaders (and the public-key decipherment) build
// on: the first record of that ID in the list, its fields read with reader.
// missing_field: the index of the field that did not read (field_missing).
enum class record_lookup { found, not_unlocked, not_found, field_missing };
record_lookup look_up_record(key_list list, const record_reader& reader, const wxString& id,
                             std::vector<std::string>& fields, int& missing_field);

// The public-key decipherment's test whether a key ID is stored, on the
// private name list with " id: %200s Name: %*s \n": 1 stored, 0 not, -1
// when the list cannot be read.
int private_id_stored(const wxString& id);

// A looked-up record into key parts, shared by the loaders and the pickers;
// each shows its message and returns false on the first failed step.
// Public: name, domain name and point (Ax, Ay) of fields into work.
bool pubkey_from_record(ell_pubkey& work, const std::vector<std::string>& fields, int failed);
// Private: name ("_" turned into " "), domain name and d deciphered under
// session_key (normalised, four spare bytes); fields are wiped either way.
// domain_error: the message for a missing domain field.
bool privkey_from_record(std::vector<std::string>& fields, int failed, const char* domain_error, wxString& name,
                         wxString& domain_name, longnumber& d);

// A read public point checked on its domain (public_point_check): false, the
// reason shown, when it cannot serve as a key. Checked as read: the curve
// test would reduce a coordinate in place.
bool loaded_point_usable(const ellpoint& point, ellipdomain& dom);
