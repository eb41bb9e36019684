#pragma once
// Elliptic-curve key records. Neither holds a pointer to its domain: the
// domain is looked up by domname whenever it is needed.
#include "bignum/longnumber.h"
#include "ecc/curve/ellpoint.h"

#include <cstdint>
#include <wx/string.h>

class ellipdomain;

class ell_pubkey {
public:
    // The "Trivial" placeholder: domname "empty", the base point of
    // cur_domain at the moment of construction.
    ell_pubkey();
    ell_pubkey(const ellpoint& point, const wxString& domname, const wxString& id,
               const wxString& name);
    ~ell_pubkey();

    wxString domname; // name of the key's curve domain
    wxString id;      // the key's ID
    wxString name;    // the holder's name
    ellpoint a;       // the public point d G

    // Overwrites all four fields; returns 1.
    int set(const ellpoint& point, const wxString& domname, const wxString& id,
            const wxString& name);
    // Copies the point and the texts; 0 when no source is given.
    int assign(const ell_pubkey* source);
    // The import check: the domain is cur_domain or in domain_list, the point
    // is not neutral, lies on the curve and has the base point's order q.
    // Each refusal has its message box when show_messages is set. 1 accepted.
    int accept(bool show_messages);
};

class ell_privkey {
public:
    // The placeholder record: the publicly known scalar 0x7c3e91a04b26f58e2,
    // domname of cur_domain, ID "BSE", the neutral point. Marked known.
    ell_privkey();
    // d := a small integer, a := d G on dom. A 32-bit scalar is no secret:
    // the record is marked known. threaded 0 is for static initialisation,
    // before the toolkit exists.
    ell_privkey(uint32_t small_d, const ellipdomain& dom, const wxString& id,
                const wxString& name, unsigned char threaded = 1);
    // d := scalar, a := d G on dom (the older constructor; d G in constant
    // time, as every private key's).
    ell_privkey(const longnumber& scalar, const ellipdomain& dom, const wxString& id,
                const wxString& name);
    ell_privkey(const ell_privkey& other);
    ell_privkey& operator=(const ell_privkey& other);
    // Zeroes d's whole buffer before it is released.
    ~ell_privkey();

    longnumber d;     // the secret scalar: locked memory, wiped on release and reassignment
    wxString domname;
    wxString id;
    wxString name;
    ellpoint a;       // d G
    // 1 when d is a publicly known scalar (the placeholder or the start-up
    // key): signing, deciphering and export must refuse such a record.
    unsigned char known_scalar;

    // d := scalar (value only), the texts set; a is left as it was (the
    // caller sets it). Marks the record known when the scalar is one of the
    // built-in ones. Returns 1.
    int set(const longnumber& scalar, const wxString& domname, const wxString& id,
            const wxString& name);
    // d, a, the texts and the known mark from source; returns 1.
    int assign(const ell_privkey& source);
    // The check signing, deciphering and export make first. It also looks
    // at d itself, so that a scalar written straight into the field (the key
    // store does) cannot pass for a secret one, and, on the record's domain
    // (cur_domain or domain_list by domname), at q - d too.
    bool publicly_known() const;
};

// q A = O for a point A on dom's curve (one scalar multiplication): A lies
// in the group G generates, not in a small subgroup beside it.
bool point_has_group_order(const ellpoint& a, const ellipdomain& dom);

// Whether a point of the curve (not neutral, checked by the caller) lies in
// the group of G: at once when the curve has no other points (cofactor 1),
// else by the order check, done once per point and domain and remembered.
bool point_in_base_group(const ellpoint& point, const ellipdomain& domain);

// The one check of a point that comes in as someone's public key (a key
// import, a recipient, a key loaded by ID, a signer): not neutral, both
// coordinates reduced mod p, on dom's curve, of the base point's order, and
// not the base point or its negation (their scalars 1 and q - 1 are known to
// everyone). The first test that fails, or none.
enum class public_point_fault { none, neutral, not_reduced, off_curve, wrong_order, base_point };
public_point_fault public_point_check(const ellpoint& point, ellipdomain& dom);
bool public_point_usable(const ellpoint& point, ellipdomain& dom);

// True for the scalars everyone knows, which the records mark: the
// placeholder's, and every scalar that fits 32 bits (the start-up key among
// them: a search finds such a key at once).
bool is_publicly_known_scalar(const longnumber& d);
// The same on a domain of order q: d names the same key as d mod q, q - d
// the negated public point (as easy to find), and d = 0 mod q (the neutral
// point) is known to everyone too. Signing refuses them all.
bool is_publicly_known_scalar(const longnumber& d, const longnumber& q);

// The placeholder record's scalar as hex text.
extern const char* const placeholder_scalar_hex;
