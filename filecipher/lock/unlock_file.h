#pragma once
// Unlocking a file locked by lock_file: the cipher at the path followed by
// the name's suffix is deciphered back into the path with the lock table's
// (h, r, p), the key's significant bytes and chaining.
#include "bignum/longnumber.h"

#include <string>
#include <wx/string.h>

// An unknown name: "Alert! Unknown Algorithm, \nCannot unlock!", false. A
// cipher path over 800 characters is refused with the long-path alert. A
// failed decipherment (missing cipher, wrong key, damage) shows the box
// "Grave Problem:", leaves the cipher and writes no plaintext. With remove
// set the cipher is then deleted ("Alert! \n old cipher possibly not
// deleted!\n clean manually!" and false when that fails).
//
// The counter modes, "threefish" and "chimera" carry no check value: under a
// wrong key they give true and wrong bytes. For them remove is not honoured
// and the cipher stays, as with unlock_file_keep; a caller that unlocks a
// temporary cipher of such a name removes it itself once it has checked the
// plaintext.
bool unlock_file(wxString path, longnumber& key, wxString cipher_name, unsigned char progress,
                 unsigned char remove);

// unlock_file with remove 0: the cipher stays (lock_file_suffixed pairs with it).
bool unlock_file_keep(wxString path, longnumber& key, wxString cipher_name, unsigned char progress);

// The same for a path already in its 8-bit form (empty: no such name).
bool unlock_file(const std::string& path, longnumber& key, wxString cipher_name, unsigned char progress,
                 unsigned char remove);
bool unlock_file_keep(const std::string& path, longnumber& key, wxString cipher_name, unsigned char progress);
