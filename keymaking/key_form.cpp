/*
 * Moves an elliptic private key between a form of text fields and an ell_privkey. A new key is
 * drawn as a random scalar, written into the form as hex and read back through refresh_A, so drawn
 * and typed scalars pass the same checks before they are installed and the public point is
 * derived. take_secret installs a scalar without deriving that point. Domains are looked up in the
 * shared cur_domain and domain_list.
 */
#include "keymaking/key_form.h"

#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "core/messages.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/globals.h"

namespace {

// Makes d the key's secret scalar (secret memory, old value wiped) and clears d.
void install_scalar(ell_privkey& key, longnumber& d)
{
    d.setsize(1);
    d.makeroom(4);
    // Marked secret and wiped before the new value arrives. known_scalar is worked out anew for
    // each scalar, so a flag from the former key cannot linger.
    key.d.set_secret(true);
    key.d.fill(0);
    key.d.assign(d, 0);
    key.d.setsize(1);
    key.known_scalar = is_publicly_known_scalar(key.d) ? 1 : 0;
    d.clear();
}

} // namespace

wxString hex_text(const longnumber& value)
{
    longnumber v(value);
    v.setsize(1);
    wxString out;
    v.to_hex(out, 0);
    // The value may be a secret scalar, so the scratch copy is cleared; wiping the returned text
    // is left to the caller.
    v.clear();
    return out;
}

void wipe_form_secret(key_form& form)
{
    wipe_text(form.secret);
}

wxString id_extension_of(const ellpoint& a)
{
    wxString x, y;
    longnumber ax(a.x), ay(a.y);
    ax.setsize(1);
    ay.setsize(1);
    ax.to_hex(x, 0);
    ay.to_hex(y, 0);
    // Coordinates whose hex begins with 3912 and 8047 give "-3980".
    return translated("-") + x.Left(2) + y.Left(2);
}

bool look_up_key_domain(const wxString& domname, ellipdomain& dom)
{
    if (domname == cur_domain.name) {
        dom.assign(cur_domain);
        return true;
    }
    return domain_list.get_by_name(dom, domname) >= 0;
}

// A negative result does not tell the current domain from an unknown one; work_domain ends as
// cur_domain in both cases, and only the unknown name brings a message.
int key_domain_or_default(const wxString& domname, ellipdomain& work_domain)
{
    if (domname == cur_domain.name) {
        work_domain.assign(cur_domain);
        return -1;
    }
    const int index = domain_list.get_by_name(work_domain, domname);
    if (index < 0) {
        throwmsg(translated("Domain of Key unknown!\nMust import key-domain first\ncannot use key."), 8);
        work_domain.assign(cur_domain);
    }
    return index;
}

void show_public_point(key_form& form, ell_privkey& key, const ellipdomain& dom)
{
    // key.a starts as the base point and is multiplied in place, so key.d must be installed before
    // this runs.
    key.a.assign(dom.d0);
    longnumber k(key.d);
    k.set_secret();
    ellpoint::kmult(key.a, k, dom, 1);
    k.clear();
    form.extension = id_extension_of(key.a);
    form.ax = hex_text(key.a.x);
    form.ay = hex_text(key.a.y);
}

bool refresh_A(key_form& form, ellipdomain& dom, ell_privkey& key)
{
    longnumber d(8);
    d.set_secret();
    if (!d.from_hex(form.secret)) {
        newsbox(translated("error reading elliptic privKey d\n keeping original"));
        wipe_form_secret(form);
        form.secret = hex_text(key.d);
        return false;
    }
    // With q = 13, 12 stays, 15 becomes 2, and 13 becomes 0, which the next test refuses. key is
    // still untouched there, so the field can be restored from key.d.
    if (dom.q_modul.compare(d) <= 0) {
        newsbox(translated("Warning! d too large for domain, modreduced!"));
        d.lonumodulo_qqq(dom.q_modul);
    }
    // d = 0 mod q has the neutral point for its public key: no key at all.
    if (d.topbit() < 0) {
        newsbox(translated("Error! d is 0 modulo the group order,\nno key of this domain\n keeping original"));
        wipe_form_secret(form);
        form.secret = hex_text(key.d);
        return false;
    }
    install_scalar(key, d);
    wipe_form_secret(form);
    form.secret = hex_text(key.d);
    show_public_point(form, key, dom);
    form.domain = dom.name;
    return true;
}

void show_key(key_form& form, const ell_privkey& key)
{
    form.id = key.id;
    form.name = key.name;
    form.domain = key.domname;
    wipe_form_secret(form);
    form.secret = hex_text(key.d);
}

void draw_new_scalar(const ellipdomain& dom, longnumber& d)
{
    longnumber q(dom.q_modul);
    // The draw is three size units longer than q to even out the remainders: with q = 5, values 0
    // to 7 give 0, 1 and 2 twice but 3 and 4 once, while 0 to 255 give 52 zeros and 51 of each
    // other remainder.
    const int length = int(q.setsize(1)) + 3;
    d.set_secret();
    do {
        random_pool.fill_longnumber(d, length);
        d.develop_lonu(2, 0);
        d.reduce(q);
        d.setsize(1);
    } while (d.topbit() < 0 || is_publicly_known_scalar(d, q));
}

bool make_new_key(key_form& form, ellipdomain& dom, ell_privkey& key)
{
    longnumber d(8);
    draw_new_scalar(dom, d);
    wipe_form_secret(form);
    form.secret = hex_text(d);
    d.clear();
    form.name = translated("NAME?");
    form.domain = dom.name;
    const bool ok = refresh_A(form, dom, key);
    // Must follow refresh_A, which sets the extension.
    form.id = translated("ID?") + form.extension;
    form.default_domain = cur_domain.name;
    return ok;
}

void domain_for_new_key(int selector_result, ellipdomain& work_domain, int& domain_index)
{
    // Assigned first, so that the early return leaves a usable domain; domain_index then keeps its
    // old value.
    work_domain.assign(cur_domain);
    if (selector_result < 0 || selector_result >= int(domain_list.count)) {
        throwmsg(translated("no new domain selected\nleave old default."), 2);
        return;
    }
    const wxString name = domain_list.items[selector_result]->name;
    domain_index = domain_list.get_by_name(work_domain, name);
    if (domain_index < 0) {
        throwmsg(translated("Domain of Key unknown!\nMust import key-domain first\nusing default domain instead."),
                 8);
        work_domain.assign(cur_domain);
    }
}

bool refuse_known_key(const ell_privkey& key, const ellipdomain& dom)
{
    // The second test brings in the group order, which install_scalar does not pass.
    if (key.publicly_known() || is_publicly_known_scalar(key.d, dom.q_modul)) {
        throwmsg(translated("This private key is publicly known\n(a built-in or trivial scalar)\n"
                            "will not store or export it!"),
                 8);
        return true;
    }
    return false;
}

bool take_secret(const key_form& form, const ellipdomain& dom, ell_privkey& key)
{
    longnumber d(8);
    d.set_secret();
    if (!d.from_hex(form.secret)) {
        newsbox(translated("error reading elliptic privKey d"));
        return false;
    }
    // Only the copy is reduced: with q = 13, 26 is refused, but 15 is installed as 15, where
    // refresh_A would install 2.
    longnumber r(d);
    r.lonumodulo_qqq(dom.q_modul);
    const bool zero = r.topbit() < 0;
    r.clear();
    if (zero) {
        d.clear();
        newsbox(translated("Error! d is 0 modulo the group order,\nno key of this domain"));
        return false;
    }
    install_scalar(key, d);
    return true;
}


wxString joined_lines(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    // Only newline characters go; spaces and carriage returns stay.
    for (wxUniChar c : text)
        if (c != '\n')
            out += c;
    return out;
}
