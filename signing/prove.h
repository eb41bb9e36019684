#pragma once
// Proving a file's ".ecsg" signature against the signer's key as the
// verification dialog shows it, and the checks the dialog's key handlers
// share. Messages through core; the dialog only passes its fields.
#include "ecc/curve/ellpoint.h"

#include <wx/string.h>

class ellipdomain;

// Longest file and signature-file names proven; longer ones are refused.
constexpr size_t prove_name_limit = 800;
// Files up to this size are hashed in the worker while the trust notice shows;
// those up to prove_direct_max_bytes on the calling thread before it.
constexpr long long prove_worker_max_bytes = 2000000;
constexpr long long prove_direct_max_bytes = 65536;

// The domain of that name: cur_domain first, then domain_list. False when neither has it.
bool find_key_domain(const wxString& name, ellipdomain& out);

struct prove_input {
    wxString file;           // the file field
    wxString signature_file; // the signature field
    wxString key_domain;     // the key domain field
    wxString ax, ay;         // the point fields, hex
    ellpoint work_point;     // the dialog's key point (its neutral mark)
};

enum class prove_outcome {
    stopped,  // a step failed before proving (message shown); the result stays
    verified, // "Signature Verified"
    rejected, // "Signature rejected"
};

struct prove_report {
    prove_outcome outcome = prove_outcome::stopped;
    bool in_worker = false; // the worker thread verified (else the calling thread)
};

prove_report prove_signature_file(const prove_input& in);
