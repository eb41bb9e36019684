#pragma once
// Keeping a secret text file P at rest as the header cipher file P + "_cph"
// (filecipher/formats/header_cipher_file.h). P exists only while a caller works on it:
//   read or change: unlock_plaintext(..., remove 1), work, lock_plaintext;
//   read only:      unlock_plaintext_keep, read, relock_plaintext.
// A file still in the older "_c3" form (lock_file with "Csqdjv_3_7") is
// converted once: unlock_plaintext deciphers and deletes it, and the next
// lock writes the "_cph" form.
#include <wx/string.h>

class longnumber;

// True when P + "_cph" was written and P deleted; false with P unchanged
// (unless P could not be deleted: then both exist and the user was alerted).
bool lock_plaintext(wxString path, longnumber& key, wxString cipher_name, unsigned char messages);

// True when afterwards the locked form exists and P is gone: an existing
// locked form is kept as it is (changes to P are dropped), else P is locked.
bool relock_plaintext(wxString path, longnumber& key, wxString cipher_name, unsigned char messages);

// True when P holds the plaintext (with remove set the locked form is then
// deleted). False: the locked (or older) form is unchanged. cipher_name: the
// one P was locked with; a locked form naming another is refused.
bool unlock_plaintext(wxString path, longnumber& key, wxString cipher_name, unsigned char messages,
                      unsigned char no_question, unsigned char remove);

// unlock_plaintext with remove 0.
bool unlock_plaintext_keep(wxString path, longnumber& key, wxString cipher_name, unsigned char messages,
                           unsigned char no_question);
