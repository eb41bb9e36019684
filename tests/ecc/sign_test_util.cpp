#include "tests/ecc/sign_test_util.h"

#include "ecc/sign/ell_sign.h"

#include <gtest/gtest.h>

#include "ecc/sign/ephem_prec.h"

sign_key make_sign_key(const ellipdomain& dom)
{
    sign_key key;
    // Signing refuses publicly known scalars; on an order below 2^32 (the toy
    // domain) every scalar is one, so the draw is taken as it comes.
    for (int tries = 0; tries < 100; ++tries) {
        if (!draw_ephemeral_key(key.d, dom.q_modul)) {
            ADD_FAILURE() << "the pool gave no bytes";
            break;
        }
        if (!is_publicly_known_scalar(key.d, dom.q_modul))
            break;
    }
    key.q = dom.d0;
    longnumber d(key.d);
    ellpoint::kmult(key.q, d, dom, 0);
    return key;
}
