#pragma once
// GnuPG's private and public keys as process-wide arrays: entry i of every
// array of one side describes the same key; the display lines feed the list
// boxes. Every call lists anew; nothing is stored on disk.
#include <wx/arrstr.h>
#include <wx/string.h>

extern wxArrayString priv_keyids, priv_uids, priv_algos, priv_keylens, priv_keylines, priv_fprs;
extern wxArrayString pub_keyids, pub_uids, pub_algos, pub_keylens, pub_keylines;
extern int sel_priv_index;
extern wxString sel_priv_keyid;
extern int sel_pub_index;
extern wxString sel_pub_keyid;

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
