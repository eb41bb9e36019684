#pragma once
// Passphrase stretching: a passphrase and a salt become a key of 5 to 2000
// bytes. The bytes are mixed to the key length, driven through `rounds`
// scalar multiplications on the stretch domain (each round's point gives the
// next scalar), developed once more with the salt and mixed again. Every
// stored check value and enciphered file depends on these exact bytes.
//
// On success the key's buffer holds the L key bytes and two zero bytes above
// them (its significant length may be below L); on false the key holds an
// intermediate value and must not be used. The key is kept in locked memory.
//
// The placeholder passphrase word (the session key before the first login)
// is returned unstretched only by kyprep_internal, the pre-login session-key
// path. The public entries stretch it like any other passphrase, and the
// dialogs that set a passphrase must refuse one for which
// is_placeholder_passphrase() holds.
#include <wx/string.h>

class longnumber;
class ellipdomain;

constexpr unsigned kyprep_min_length = 5;
constexpr unsigned kyprep_max_length = 2000;

// one_byte_chars: the legacy reading, one byte per character (its
// single-byte form in the locale's encoding). A character without such a
// form would make distinct passphrases collide: such a passphrase is refused
// with a message and false. Otherwise the passphrase is read as UTF-8.
bool kyprep(longnumber& key, const wxString& passphrase, const longnumber* salt,
            ellipdomain* domain, int rounds, unsigned length, bool one_byte_chars);

// kyprep with the placeholder shortcut: the placeholder word gives its own
// bytes back, unstretched, whatever the length. Only for the session key
// before the first login.
bool kyprep_internal(longnumber& key, const wxString& passphrase, const longnumber* salt,
                     ellipdomain* domain, int rounds, unsigned length, bool one_byte_chars);

// The slower variant of the NADA cap: every round also develops a block of
// `hugeblock` bytes; the passphrase is always UTF-8.
bool keyprep_long(longnumber& key, const wxString& passphrase, const longnumber* salt,
                  ellipdomain* domain, int rounds, unsigned length, unsigned hugeblock);

// The first form of the stretching; nothing calls it and its keys differ.
bool kyprep_old(longnumber& key, const wxString& passphrase, const longnumber* salt,
                ellipdomain* domain, int rounds, unsigned length);

// True when the passphrase equals the placeholder word (after the
// translation lookup): a dialog must not accept it as a user's passphrase.
bool is_placeholder_passphrase(const wxString& passphrase);

// The message shown when the legacy reading refuses a passphrase.
wxString legacy_passphrase_refusal();
