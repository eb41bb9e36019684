#pragma once
// The decipher roads of an elliptic cipher file and the steps they share.
// The two block-mode roads (the Feistel family and "aes") decipher the body
// into run temporaries with unlock_file, search the stored name in the
// plain head and give the rest that name; the driver's own road (counter
// modes and stream ciphers) goes through decipher_appended. A restored
// ".sf" compound is split into document and signature file unless the user
// asked for decipherment only. Each road reports to the user itself.
#include "core/secure_memory.h"
#include "pkcipher/decipher_state.h"

#include <wx/string.h>

// Which road split a compound: each has its own messages and split forms.
enum class decipher_road { plain, decapped, own };

// The "Attention, cipher-Key id: ..." box when the header names another key
// than the current one; ask: then the "Contradicting IDs" question, whose
// "Ok" loads the claimed key.
void check_key_id(decipher_state& s, bool ask);
// The "Attention, cipher-domain name: ..." box when the domains differ.
void check_key_domain(decipher_state& s);

// The body key from the header point with the current key on work_domain:
// body_key := x((d^-1 mod q) * header_point), bytes := its significant
// bytes, least significant first. Refused after a message: a publicly known
// key, a header point that is neutral or off work_domain's curve.
bool derive_body_key(decipher_state& s, secure_bytes& bytes);

// The split of a restored compound (the path of a name ending in ".sf"),
// with the road's forms and messages; default_privkey_name := the current
// key's ID afterwards. True when document and signature file were made.
bool split_restored_compound(const wxString& restored, decipher_road road);
// Whether a restored path is a compound (its name ends exactly in ".sf").
bool is_compound_name(const wxString& restored);

// The uncapped block road: reads the file field's path and its header again.
// True when a file was restored (whatever its compound split did).
bool decipher_plain(decipher_state& s, const wxString& field_text, bool enforce);
// The capped block road, after the driver has read the decapped header and
// set body_offset.
bool decipher_decapped(decipher_state& s, wxString cipher_path, bool enforce);
