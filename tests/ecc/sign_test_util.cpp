#include "tests/ecc/sign_test_util.h"

#include <gtest/gtest.h>

#include "ecc/ephem_prec.h"

sign_key make_sign_key(const ellipdomain& dom)
{
    sign_key key;
    EXPECT_TRUE(draw_ephemeral_key(key.d, dom.q_modul));
    key.q = dom.d0;
    longnumber d(key.d);
    ellpoint::kmult(key.q, d, dom, 0);
    return key;
}
