#pragma once
// GnuPG's private and public key listings, into the process-wide arrays of
// gnupg/globals.h.
#include <wx/arrstr.h>
#include <wx/string.h>

// Splits at runs of the separator; empty fields vanish. Returns the item count.
int splitstring(const wxString& text, wxArrayString& items, wxUniChar separator);

// The colon listings of the private ("-K") and public ("-k") keys. True when
// GnuPG ran and ended well (an empty key ring lists nothing and is no error);
// on failure a 20-second message with GnuPG's first error lines, and an empty
// array.
bool gpg_list_secret_raw(wxArrayString& lines);
bool gpg_list_public_raw(wxArrayString& lines);

// Fill the side's arrays; the number of keys, or -1 (arrays unchanged) when
// the listing failed.
int get_privkeylist();
int get_pubkeylist();

// The algorithm name for GnuPG's code ("1" -> "RSA"); other codes unchanged.
wxString gpg_algo_name(const wxString& code);
// What a list box shows for one key.
wxString gpg_key_line(const wxString& keyid, const wxString& algo, const wxString& len,
                      const wxString& uid);
