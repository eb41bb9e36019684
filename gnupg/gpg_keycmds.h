#pragma once
// Changing and exporting GnuPG's key rings for the key-management dialogs.
// Each runs GnuPG once (an argument vector, file operands after "--"), judges
// the outcome from its status lines and exit status, shows its own short
// message for the failures it recognises and refreshes the key arrays after
// a change it has seen in a fresh listing.
#include <wx/string.h>

// True when GnuPG imported a key (an already held key gives the "already"
// message and false).
bool gpg_import_pubkey(const wxString& path);
bool gpg_import_pubkey_text(const wxString& armored); // pasted text, through standard input
bool gpg_import_privkey(const wxString& path);

// True when the key is gone from a fresh listing. The public delete refuses
// a key with a private part and the last public key; the private delete
// refuses the last private key. Key ids are 8 to 40 hex digits.
bool gpg_delete_pubkey(const wxString& keyid);
bool gpg_delete_privkey(const wxString& key);

// ASCII-armoured export; true when GnuPG ended well, exported something and
// the file is not empty. The secret export may ask for the passphrase.
bool gpg_export_pubkey(const wxString& path, const wxString& keyid);
bool gpg_export_privkey(const wxString& path, const wxString& keyid);

// Unattended key generation; RSA when algo is exactly "RSA", else DSA with a
// 1024-bit ElGamal subkey. Refuses control characters in any field and an
// empty passphrase. True when GnuPG reported the key as made.
bool gpg_make_key(const wxString& name, const wxString& comment, const wxString& email,
                  const wxString& algo, const wxString& length, const wxString& passphrase,
                  const wxString& expiry);

// Certifies the public key with the selected private key (sel_priv_keyid,
// else the first private key); true when the key then carries a valid
// certification by that key (also when it already did).
bool gpg_sign_pubkey(const wxString& keyid);

// The signer's certification is on the key (checked signatures).
bool gpg_key_certified_by(const wxString& keyid, const wxString& signer);
