#pragma once
// The signing hash table: hash name -> file digest, shared by the signer and
// the verifier. Names are compared exactly with their translated forms.
#include <cstdint>
#include <vector>
#include <wx/string.h>

class longnumber;

// Whose progress column of the table applies: some digests let the caller's
// show_progress decide, others always show their progress and messages.
enum class digest_caller { sign, sign_prec, verify };

enum class digest_result {
    ok,          // h holds the digest
    failed,      // the digest function reported failure (h holds what it left)
    unknown_name // the name is not in the table; h untouched
};

// h := the digest of the whole file (from byte 0) by hash name.
digest_result sign_digest(longnumber& h, const wxString& file, const wxString& hash_name,
                          digest_caller caller, bool show_progress);

// h := the "Csqdjv_3_7" digest of `length` bytes, as the older signers and
// verifiers take it (progress and messages on).
bool fixed_length_digest(longnumber& h, const wxString& file, uint32_t length);

bool is_sign_hash_name(const wxString& name);

// The length in bytes of the value the name's digest has (its digits, however
// many of the top ones come out zero for a given file); 0 for a name not in
// the table.
unsigned sign_hash_bytes(const wxString& name);

// Every untranslated name of the table, in table order.
const std::vector<wxString>& sign_hash_names();
