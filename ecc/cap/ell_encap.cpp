/*
 * Multiplies a recipient's point and the domain's base point by one ephemeral scalar; the first
 * product is the value to send, the x coordinate of the second the shared material. The scalar is
 * brought below the group order before either multiplication, so both use the same one. The
 * self-test undoes the first product with the inverse of a fixed private scalar and compares x
 * coordinates.
 */
#include "ecc/cap/ell_encap.h"

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"

namespace {

// k is the ephemeral key: the multiplication whose steps do not depend on it.
void threaded_multiply(ellpoint& p, longnumber& k, ellipdomain& domain)
{
    ellpoint::kmult_thr(p, k, domain);
}

// The self-test's fixed values: a small private scalar and a nine-digit ephemeral one.
constexpr uint32_t test_private_scalar = 4711;
constexpr uint32_t test_ephemeral_scalar = 271828182;

} // namespace

bool ell_encap(longnumber& k, ellipdomain& domain, const ellpoint& q_point, ellpoint& v,
               longnumber& x)
{
    k.setsize(1);
    domain.q_modul.setsize(1);
    if (domain.q_modul.compare(k) <= 0) {
        throwmsg(translated("Warning, ephemeral key too large, modreducing."), 3);
        k.lonumodulo_qqq(domain.q_modul);
    }
    // The multiplication replaces its point, so v starts as a copy and q_point keeps its value.
    v.assign(q_point);
    threaded_multiply(v, k, domain);
    ellpoint p(domain.d0);
    threaded_multiply(p, k, domain);
    x.assign(p.x, 0);
    return true;
}

bool ell_encap_test()
{
    ellipdomain& domain = cur_domain;
    ell_privkey priv(test_private_scalar, domain, translated("kyidDummy"),
                     translated("Encap_Test_Holder"));
    ell_pubkey pub;
    pub.set(priv.a, domain.name, translated("kyidDummy"), translated("Encap_Test_Holder"));

    longnumber k(8);
    k.setint(test_ephemeral_scalar);
    ellpoint v;
    longnumber x(8);
    ell_encap(k, domain, pub.a, v, x);

    longnumber e(8);
    e.set_secret();
    // With e the inverse of d mod q, e*V = e*k*d*G = k*G, whose x must equal the one encapsulated.
    // For example, d = 3 and q = 7 give e = 5, as 15 mod 7 = 1.
    priv.d.modinverse(e, domain.q_modul);
    e.reduce(domain.q_modul);
    ellpoint p(v);
    ellpoint::kmult_thr(p, e, domain);
    p.x.setsize(1);
    x.setsize(1);
    if (p.x.compare(x) != 0) {
        newsbox(translated("test ell enciph failed!"));
        return false;
    }
    throwmsg(translated("test ell enciph succeded!"), 3);
    return true;
}
