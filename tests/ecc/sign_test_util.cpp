#include "tests/ecc/sign_test_util.h"

#include "ecc/ell_sign.h"

#include <gtest/gtest.h>

#include "ecc/ephem_prec.h"

sign_key make_sign_key(const ellipdomain& dom)
{
    sign_key key;
    // On a toy order a draw meets a publicly known scalar now and then;
    // signing refuses those.
    do {
        if (!draw_ephemeral_key(key.d, dom.q_modul)) {
            ADD_FAILURE() << "the pool gave no bytes";
            break;
        }
    } while (is_publicly_known_scalar(key.d, dom.q_modul));
    key.q = dom.d0;
    longnumber d(key.d);
    ellpoint::kmult(key.q, d, dom, 0);
    return key;
}
