#pragma once
// The key-making dialog's work without its window: the texts its fields
// hold, and the operations on them and on the key they show (d, A = d G on
// the key's domain, the ID extension). The dialog (keymaking/dialogs/
// ellip_ky_sav.h) copies its fields into a key_form, calls one of these and
// writes the form back.
#include "ecc/domains/ellipdomain.h"
#include "ecc/keys/keyrecords.h"

#include <wx/string.h>

struct key_form {
    wxString id = "-";       // "Key_ID"
    wxString name = "-";     // "Full Name"
    wxString domain = "-";   // "Key Domain: " (shown only)
    wxString secret = "-";   // "Secret Key(hex): "
    wxString ax = "-", ay = "-";
    wxString default_domain = "-";
    wxString extension;      // id_extension
};

// value in hex at its used length, most significant digit first (the copy
// it is written from is wiped).
wxString hex_text(const longnumber& value);

// The secret field is never left holding d after the form is done with.
void wipe_form_secret(key_form& form);

// "-" + the top byte of A's x and of A's y as to_hex writes them (two
// lower-case digits per byte; a coordinate of value 0 gives "0").
wxString id_extension_of(const ellpoint& a);

// The key's domain by its name, silently: cur_domain when the names agree,
// else the domain_list entry; false (dom unchanged) when neither.
bool look_up_key_domain(const wxString& domname, ellipdomain& dom);

// The same for the dialog: an unknown name gives "Domain of Key
// unknown!..." (8 s) and cur_domain. Returns the domain_list index (-1 when
// not looked up there or not found).
int key_domain_or_default(const wxString& domname, ellipdomain& work_domain);

// A := d G on dom (threaded), shown in the form with the extension and the
// domain's name.
void show_public_point(key_form& form, ell_privkey& key, const ellipdomain& dom);

// The secret field into key's d, then A. Refused, key unchanged and the
// field showing the old d again: a field without hex digits ("error reading
// elliptic privKey d\n keeping original"), and a d that is 0 mod q (its
// public point would be the neutral one). d not below q is reduced with
// "Warning! d too large for domain, modreduced!". True when A was computed.
bool refresh_A(key_form& form, ellipdomain& dom, ell_privkey& key);

// The secret field into key's d, unreduced, for storing and export ("error
// reading elliptic privKey d" after the parser's message). Refused, key
// unchanged: no hex digit, or d = 0 mod dom's q.
bool take_secret(const key_form& form, const ellipdomain& dom, ell_privkey& key);

// The fields from key: ID, name, domain name and d.
void show_key(key_form& form, const ell_privkey& key);

// A new d below dom's q: q's byte length + 3 random bytes, developed twice,
// reduced; drawn again in the negligible case of a known or zero scalar.
void draw_new_scalar(const ellipdomain& dom, longnumber& d);

// "Make New Key" after the domain choice: the new d in the secret field,
// "NAME?", refresh_A, then "ID?" + the extension. dom is the new key's domain.
bool make_new_key(key_form& form, ellipdomain& dom, ell_privkey& key);

// The domain a DomainSelector result chooses: -1/-2 (any negative) gives
// "no new domain selected\nleave old default." and cur_domain; an index its
// domain_list entry (looked up again by name, cur_domain when gone).
void domain_for_new_key(int selector_result, ellipdomain& work_domain, int& domain_index);

// True (after a message) when the key must not be stored or exported: a
// publicly known scalar (the start-up key, the placeholder, a 32-bit one,
// q - d of one of them) or one that is 0 mod the order of its domain.
bool refuse_known_key(const ell_privkey& key, const ellipdomain& dom);

// "Show Private Key"'s update: the lines of the text joined with nothing
// between them ("ab\ncd" gives "abcd"; a closing line break is dropped).
wxString joined_lines(const wxString& text);
