#include "ecc/keys/keyrecords.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/globals.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/modular.h"


const char* const placeholder_scalar_hex = "7c3e91a04b26f58e2";

// A scalar anyone can know: the placeholder's, or one that fits 32 bits
// (the start-up key, or anything a search finds at once).
bool is_publicly_known_scalar(const longnumber& d)
{
    uint32_t n = d.capacity;
    while (n && !d.digits[n - 1])
        --n;
    if (n <= 4)
        return true;
    longnumber placeholder;
    placeholder.from_hex(translated(placeholder_scalar_hex));
    return d.compare(placeholder) == 0;
}

bool is_publicly_known_scalar(const longnumber& d, const longnumber& q)
{
    longnumber reduced(d);
    reduced.set_secret();
    reduced.reduce(q);
    if (reduced.setsize(1) == 0)
        return true;
    longnumber negated(8);
    negated.set_secret();
    negated.subtrmodul(reduced, q);
    longnumber placeholder(8);
    placeholder.from_hex(translated(placeholder_scalar_hex));
    placeholder.reduce(q);
    for (const longnumber* v : {&reduced, &negated})
        if (is_publicly_known_scalar(*v) || v->compare(placeholder) == 0)
            return true;
    return false;
}

namespace {

// The computing library has no window classes: the refusals go through the
// message sink's captioned box.
void refuse(bool show, const char* text)
{
    if (show)
        captioned_box(translated("Message"), translated(text));
}

// The three texts of a key record; a given text may be the record's own.
void set_texts(wxString& domname, wxString& id, wxString& name, const wxString& dn,
               const wxString& key_id, const wxString& holder)
{
    if (&dn != &domname)
        domname = dn;
    if (&key_id != &id)
        id = key_id;
    if (&holder != &name)
        name = holder;
}

// Every point of the curve lies in G's group when the curve has q points:
// by Hasse's bound the count is at most p + 1 + 2 sqrt(p), below 2q once
// 3q > 2(p + 1) (and p > 36). Then no point of small order exists.
bool curve_has_q_points(const ellipdomain& domain)
{
    longnumber limit(4);
    limit.setint(36);
    if (domain.modul.compare(limit) <= 0)
        return false;
    longnumber two_p1(domain.modul);
    two_p1.increment();
    two_p1.shiftleft1();
    longnumber three_q(domain.q_modul);
    longnumber three(4);
    three.setint(3);
    three_q.squeeze(three);
    return three_q.compare(two_p1) > 0;
}

// The numbers a cached check is keyed by, each with its length.
void append_number(std::string& key, const longnumber& n)
{
    uint32_t len = std::min(n.len, n.capacity);
    while (len > 0 && n.digits[len - 1] == 0)
        --len;
    key.append(reinterpret_cast<const char*>(&len), sizeof len);
    key.append(reinterpret_cast<const char*>(n.digits), len);
}

std::string group_check_key(const ellpoint& point, const ellipdomain& domain)
{
    std::string key;
    for (const longnumber* n : {&point.x, &point.y, &domain.modul, &domain.coeff_a, &domain.coeff_b,
                                &domain.q_modul, &domain.d0.x, &domain.d0.y})
        append_number(key, *n);
    return key;
}

} // namespace

// q A = O, tested as (q - 1) A = -A: the multiplication reduces its scalar
// modulo q, so q itself would always give the neutral point.
bool point_has_group_order(const ellpoint& a, const ellipdomain& dom)
{
    longnumber k(dom.q_modul);
    if (!k.decrement())
        return false;
    ellpoint r(a);
    ellpoint::kmult(r, k, dom, 0);
    if (r.neutral)
        return false;
    if (r.x.compare(ecc_mod::reduced(a.x, dom.modul)) != 0)
        return false;
    longnumber sum(r.y); // r.y + a.y = 0 mod p
    sum.addmodul(ecc_mod::reduced(a.y, dom.modul), dom.modul, 0);
    return ecc_mod::is_zero(sum);
}

// ---- ell_pubkey ----

ell_pubkey::ell_pubkey()
    : domname(translated("empty")), id(translated("Trivial")),
      name(translated("Do_not_use_this_Trivial_Key")), a(cur_domain.d0)
{
}

ell_pubkey::ell_pubkey(const ellpoint& point, const wxString& dn, const wxString& key_id,
                       const wxString& holder)
    : domname(dn), id(key_id), name(holder), a(point)
{
}

ell_pubkey::~ell_pubkey() = default;

int ell_pubkey::set(const ellpoint& point, const wxString& dn, const wxString& key_id,
                    const wxString& holder)
{
    a.assign(point);
    set_texts(domname, id, name, dn, key_id, holder);
    return 1;
}

int ell_pubkey::assign(const ell_pubkey* source)
{
    if (!source)
        return 0;
    if (source == this)
        return 1;
    a.assign(source->a);
    domname = source->domname;
    id = source->id;
    name = source->name;
    return 1;
}

bool point_in_base_group(const ellpoint& point, const ellipdomain& domain)
{
    // Cheap on the usual domains (cofactor 1).
    if (curve_has_q_points(domain))
        return true;
    // Elsewhere one multiplication per key: a point found in the group is
    // remembered by its exact coordinates and every number of the domain, so
    // no other point or domain can meet a remembered answer.
    static std::mutex lock;
    static std::set<std::string> known;
    const std::string key = group_check_key(point, domain);
    {
        std::lock_guard<std::mutex> hold(lock);
        if (known.count(key))
            return true;
    }
    if (!point_has_group_order(point, domain))
        return false;
    std::lock_guard<std::mutex> hold(lock);
    if (known.size() >= 4096)
        known.clear();
    known.insert(key);
    return true;
}

public_point_fault public_point_check(const ellpoint& point, ellipdomain& dom)
{
    if (point.neutral)
        return public_point_fault::neutral;
    // A coordinate of p or more names the same point as its remainder: a
    // second spelling of a key, which the field arithmetic does not expect.
    if (point.x.compare(dom.modul) >= 0 || point.y.compare(dom.modul) >= 0)
        return public_point_fault::not_reduced;
    ellpoint p(point);
    if (!p.on_curve(dom))
        return public_point_fault::off_curve;
    if (!point_in_base_group(p, dom))
        return public_point_fault::wrong_order;
    // G and -G: the scalars 1 and q - 1 are known to everyone alike.
    if (p.x.compare(dom.d0.x) == 0) {
        if (p.y.compare(dom.d0.y) == 0)
            return public_point_fault::base_point;
        longnumber minus_y(8);
        minus_y.subtrmodul(ecc_mod::reduced(dom.d0.y, dom.modul), dom.modul);
        minus_y.setsize(1);
        if (p.y.compare(minus_y) == 0)
            return public_point_fault::base_point;
    }
    return public_point_fault::none;
}

bool public_point_usable(const ellpoint& point, ellipdomain& dom)
{
    return public_point_check(point, dom) == public_point_fault::none;
}

int ell_pubkey::accept(bool show_messages)
{
    ellipdomain dom;
    if (domname == cur_domain.name)
        dom.assign(cur_domain);
    else if (domain_list.get_by_name(dom, domname) < 0) {
        refuse(show_messages, "key domain unknown\n will not accept public key!");
        return 0;
    }
    switch (public_point_check(a, dom)) {
    case public_point_fault::none:
        return 1;
    case public_point_fault::neutral:
        refuse(show_messages, "Public key is neutral elementn\n will not accept key!");
        return 0;
    case public_point_fault::not_reduced:
    case public_point_fault::off_curve:
        refuse(show_messages, "key is incompatible with own domain\n will not accept key!");
        return 0;
    case public_point_fault::wrong_order:
        refuse(show_messages, "key is not of the domain's group order\n will not accept key!");
        return 0;
    case public_point_fault::base_point:
        refuse(show_messages, "key is the domain's base point or its negation, known to everyone\n will not accept key!");
        return 0;
    }
    return 0;
}

// ---- ell_privkey ----

ell_privkey::ell_privkey()
    : domname(cur_domain.name), id(translated("BSE")), name(translated("Mad_Cow_Desease")),
      known_scalar(1)
{
    d.set_secret(true);
    d.from_hex(translated(placeholder_scalar_hex));
}

ell_privkey::ell_privkey(uint32_t small_d, const ellipdomain& dom, const wxString& key_id,
                         const wxString& holder, unsigned char threaded)
    : domname(dom.name), id(key_id), name(holder), a(dom.d0), known_scalar(1)
{
    d.set_secret(true);
    d.setint(small_d);
    d.setsize(1);
    longnumber k(d);
    ellpoint::kmult(a, k, dom, threaded);
    k.fill(0);
}

ell_privkey::ell_privkey(const longnumber& scalar, const ellipdomain& dom, const wxString& key_id,
                         const wxString& holder)
    : domname(dom.name), id(key_id), name(holder), a(dom.d0), known_scalar(0)
{
    d.set_secret(true);
    d.assign(scalar, 0);
    d.setsize(1);
    known_scalar = is_publicly_known_scalar(d) ? 1 : 0;
    longnumber k(d);
    ellpoint::kmult(a, k, dom, 0);
    k.fill(0);
}

ell_privkey::ell_privkey(const ell_privkey& other) : known_scalar(0)
{
    d.set_secret(true);
    assign(other);
}

ell_privkey& ell_privkey::operator=(const ell_privkey& other)
{
    assign(other);
    return *this;
}

ell_privkey::~ell_privkey()
{
    d.fill(0);
}

int ell_privkey::set(const longnumber& scalar, const wxString& dn, const wxString& key_id,
                     const wxString& holder)
{
    d.set_secret(true); // locked before the scalar arrives, not moved there after
    if (&scalar != &d) {
        d.fill(0); // the old scalar goes before the new one arrives
        d.assign(scalar, 0);
    }
    d.setsize(1);
    set_texts(domname, id, name, dn, key_id, holder);
    known_scalar = is_publicly_known_scalar(d) ? 1 : 0;
    return 1;
}

int ell_privkey::assign(const ell_privkey& source)
{
    if (&source == this)
        return 1;
    d.set_secret(true);
    d.fill(0);
    d.assign(source.d, 0);
    a.assign(source.a);
    domname = source.domname;
    id = source.id;
    name = source.name;
    known_scalar = source.known_scalar;
    return 1;
}

bool ell_privkey::publicly_known() const
{
    if (known_scalar != 0 || is_publicly_known_scalar(d))
        return true;
    // On its own domain q - d is as known as d: the negated point.
    if (domname == cur_domain.name)
        return is_publicly_known_scalar(d, cur_domain.q_modul);
    ellipdomain dom;
    return domain_list.get_by_name(dom, domname) >= 0 && is_publicly_known_scalar(d, dom.q_modul);
}
