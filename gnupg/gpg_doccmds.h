#pragma once
// GnuPG on the user's files: verify a detached signature against a presumed
// signer, encipher for one recipient, make a detached signature, decipher.
// Each runs GnuPG once with the file operands after "--" and decides from
// parsed status lines and the exit status.
#include <wx/string.h>

// True only when GnuPG reports a good and valid signature (GOODSIG and
// VALIDSIG, no BADSIG, ERRSIG, EXPKEYSIG or REVKEYSIG, exit 0) whose primary
// key fingerprint ends with the presumed signer's whole id (16 or 40 hex
// digits). The result text holds the verdict.
bool gpg_verify_sig(const wxString& signer_id, const wxString& doc_path,
                    const wxString& sig_path, wxString& result);
// True when GnuPG enciphered the file; the result text holds its messages.
bool gpg_encipher(const wxString& recipient_id, const wxString& plain_path,
                  const wxString& cipher_path, wxString& result);
// True when GnuPG reported the signature as made.
bool gpg_sign_detached(const wxString& signer_id, const wxString& doc_path,
                       const wxString& sig_path);
// True when GnuPG reported a good decipherment; the plain file appears (by
// rename from a temporary beside it) only then.
bool gpg_decipher(const wxString& cipher_path, const wxString& plain_path);
