#include "ecc/sign/ell_sign.h"

#include <cstring>
#include <wx/filefn.h>

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/sign/sign_hash.h"

namespace {

// Extra bytes of a deterministic key before its reduction mod q: 64 surplus
// bits make the remainder's bias negligible (a key that is biased leaks d
// over many signatures).
constexpr uint32_t determinate_surplus = 8;

enum class product_form { fast, bit, word16 };

void product(longnumber& a, const longnumber& b, const longnumber& q, product_form form)
{
    switch (form) {
    case product_form::fast:
        a.multmodul_s(b, q);
        break;
    case product_form::bit:
        a.multmodul_bit(b, q, 1);
        break;
    case product_form::word16:
        a.multnum_qqq_w(b, q, 1);
        break;
    }
}

bool sign_equation_with(longnumber& s, const longnumber& d, const longnumber& r, longnumber& h,
                        const longnumber& kinv, const longnumber& q, product_form form)
{
    h.reduce(q);
    longnumber t(d); // d*r, still tied to the secret: locked and wiped
    t.set_secret();
    t.reduce(q);
    product(t, r, q, form);
    t.addmodul(h, q, 1);
    product(t, kinv, q, form);
    s.assign(t, 0);
    s.set_secret(false);
    s.setsize(1);
    return s.top_bit >= 0;
}

// 0: every signature warns; 1: a batch, not yet warned; 2: a batch, warned.
int short_hash_batch = 0;

void hash_too_short_warning()
{
    if (short_hash_batch == 2)
        return;
    if (short_hash_batch == 1)
        short_hash_batch = 2;
    throwmsg(translated("Hash size is smaller than domain size.\nQuestionable practice!\n\n"
                        "Please consider discarding this signature\nand redo with larger hash"),
             10);
}

void refuse_known_scalar()
{
    newsbox(translated("This private key is publicly known\nand cannot sign.\nPlease load "
                       "or make a key of your own."));
}

// The digest step shared by ell_sign and ell_sign_prec: the table's digest, or
// "Csqdjv_3_7" for an unknown name (which the caller's name then says).
digest_result signing_digest(longnumber& h, const wxString& file, wxString& hash_name,
                             digest_caller caller, bool show_progress)
{
    digest_result res = sign_digest(h, file, hash_name, caller, show_progress);
    if (res == digest_result::unknown_name) {
        newsbox(translated("unknown hash,\n using Csqdjv_3_7 instead"));
        hash_name = translated("Csqdjv_3_7");
        res = sign_digest(h, file, hash_name, caller, true);
    }
    return res;
}

// k from the file digest, the secret scalar and the optional word: the same
// inputs always give the same key.
bool determinate_key(longnumber& k, const longnumber& h, const longnumber& d, uint32_t n,
                     const longnumber& q, wxString* word)
{
    longnumber e(d);
    e.set_secret();
    if (!e.develop_ln2_lonu(nullptr, 0)) {
        throwmsg(translated(" error in randomizing fun"), 3);
        return false;
    }
    longnumber t(h);
    t.set_secret();
    t.develop_salt2(3, &e, n + determinate_surplus, 0, 0);
    if (word) {
        if (word->length() > max_determinate_chars) {
            newsbox(translated("Alert! suggested determinate excessively long\n truncating!"));
            *word = word->Left(max_determinate_chars);
        }
        const wxCharBuffer bytes = word->mb_str(*wxConvCurrent);
        const size_t count = bytes.data() ? std::strlen(bytes.data()) : 0;
        if (count > 0) {
            longnumber w(uint32_t(count + 2));
            w.set_secret();
            std::memcpy(w.digits, bytes.data(), count);
            w.setsize(1);
            t.setsize(1);
            t.develop_salt2(3, &w, t.len, 0, 0);
        }
    }
    t.setsize(1);
    k.assign(t, 0);
    k.set_secret();
    k.reduce(q);
    k.setsize(1);
    return true;
}

// A key outside [1, q - 1] cannot come from the draw or the reduction above.
bool key_in_range(const longnumber& k, const longnumber& q)
{
    if (k.top_bit >= 0 && k.compare(q) < 0)
        return true;
    newsbox(translated("Intruder alert!\n dysfunctional ephemeral key\nnear impossible to happen "
                       "accidentally!!!\naborting immediately!"));
    newsbox(translated("Check integrity of Quorvant immediately!"));
    return false;
}

void small_key_warning(const longnumber& k)
{
    longnumber limit(4);
    limit.setint(257);
    if (k.compare(limit) < 0) {
        newsbox(translated("Alert!\n dysfunctionally small ephemeral key\nnear impossible to "
                           "happen accidentally!!!"));
        newsbox(translated("If not done on purpose, check integrity of Quorvant immediately!"));
    }
}

void refresh_sizes(ellipdomain& domain)
{
    domain.q_modul.setsize(1);
    domain.modul.setsize(1);
}

// What every signer checks first: the file, the scalar, then the digest h
// (the short-digest warning comes before the failure test). False after its
// message.
bool signing_preamble(const wxString& file, ellipdomain& domain, const longnumber& d,
                      longnumber& h, wxString& hash_name, digest_caller caller,
                      bool show_progress)
{
    if (!wxFileExists(file)) {
        throwmsg(translated("File does not exist error\ncannot verify"), 4);
        return false;
    }
    refresh_sizes(domain);
    if (is_publicly_known_scalar(d, domain.q_modul)) {
        refuse_known_scalar();
        return false;
    }
    const digest_result res = signing_digest(h, file, hash_name, caller, show_progress);
    h.setsize(1);
    // The hash's own length: a digest whose top bytes came out zero is no
    // shorter a hash (one file in 256 has a zero top byte).
    if (sign_hash_bytes(hash_name) < domain.q_modul.len)
        hash_too_short_warning();
    if (res != digest_result::ok) {
        throwmsg(translated(" hash calculation failed"), 5);
        return false;
    }
    return true;
}

// r := x(k*G) (unreduced), s from k; false when s came out 0. k G in
// constant time (kmult): k is the nonce.
bool sign_with_key(const longnumber& k, ellipdomain& domain, const longnumber& d,
                   const longnumber& h, longnumber& r, longnumber& s, product_form form)
{
    const longnumber& q = domain.q_modul;
    ellpoint big_r(domain.d0);
    longnumber kk(k);
    kk.set_secret();
    ellpoint::kmult_thr(big_r, kk, domain);
    r.assign(big_r.x, 0);
    longnumber kinv(8);
    kinv.set_secret();
    scalar_inverse(kinv, k, domain);
    longnumber hh(h);
    return sign_equation_with(s, d, r, hh, kinv, q, form);
}

} // namespace

bool sign_equation(longnumber& s, const longnumber& d, const longnumber& r, longnumber& h,
                   const longnumber& kinv, const longnumber& q)
{
    return sign_equation_with(s, d, r, h, kinv, q, product_form::fast);
}

int ell_sign(const wxString& file, ellipdomain& domain, const longnumber& d, longnumber& r,
             longnumber& s, wxString& hash_name, bool show_progress, bool deterministic,
             wxString* word)
{
    longnumber h(8);
    if (!signing_preamble(file, domain, d, h, hash_name, digest_caller::sign, show_progress))
        return -1;
    const longnumber& q = domain.q_modul;
    longnumber k(8);
    k.set_secret();
    for (;;) {
        if (deterministic) {
            if (!determinate_key(k, h, d, q.len, q, word))
                return -1;
        } else if (!draw_ephemeral_key(k, q)) {
            // The pool has said that no random source could be read; a key
            // drawn from nothing is no intruder's doing.
            return -1;
        }
        if (!key_in_range(k, q))
            return -1;
        small_key_warning(k);
        if (sign_with_key(k, domain, d, h, r, s, product_form::fast))
            return 0;
        // s = 0 has no inverse and would not verify: take another random
        // key; the deterministic one cannot change.
        if (deterministic) {
            newsbox(translated("Check integrity of Quorvant immediately!"));
            return -1;
        }
    }
}

int ephem_prec::ell_sign_prec(const wxString& file, ellipdomain& domain, const longnumber& d,
                              longnumber& r, longnumber& s, wxString& hash_name)
{
    if (!claim(domain)) {
        wxString name_copy(file);
        return ell_sign(name_copy, domain, d, r, s, hash_name, true, false, nullptr);
    }
    longnumber h(8);
    if (!signing_preamble(file, domain, d, h, hash_name, digest_caller::sign_prec, true)) {
        empty = 0; // no signature was made with the key: it stays usable
        return -1;
    }
    const longnumber& q = domain.q_modul;
    r.assign(rx, 0);
    const bool made = sign_equation(s, d, r, h, kinv, q);
    reset();
    if (!made) {
        newsbox(translated("Check integrity of Quorvant immediately!"));
        return -1;
    }
    return 0;
}

namespace {

// The older signers' shared body; the product form is their one difference.
int sign_fixed_digest(const wxString& file, ellipdomain& domain, const longnumber& d,
                      longnumber& r, longnumber& s, product_form form)
{
    refresh_sizes(domain);
    if (is_publicly_known_scalar(d, domain.q_modul)) {
        refuse_known_scalar();
        return -1;
    }
    const longnumber& q = domain.q_modul;
    longnumber h(8);
    fixed_length_digest(h, file, q.len - 1);
    longnumber k(8);
    for (;;) {
        if (!draw_ephemeral_key(k, q))
            return -1;
        if (sign_with_key(k, domain, d, h, r, s, form))
            return 0;
    }
}

} // namespace

int ell_sign_fixed(const wxString& file, ellipdomain& domain, const longnumber& d, longnumber& r,
                   longnumber& s)
{
    if (!wxFileExists(file)) {
        throwmsg(translated("File does not exist error\ncannot sign"), 20);
        return -1;
    }
    return sign_fixed_digest(file, domain, d, r, s, product_form::bit);
}

int ell_sign_old(const wxString& file, ellipdomain& domain, const longnumber& d, longnumber& r,
                 longnumber& s)
{
    return sign_fixed_digest(file, domain, d, r, s, product_form::word16);
}

short_hash_warning_once::short_hash_warning_once() : outer_(short_hash_batch)
{
    if (short_hash_batch == 0)
        short_hash_batch = 1;
}

short_hash_warning_once::~short_hash_warning_once()
{
    if (outer_ == 0)
        short_hash_batch = 0;
}
