/*
 * Passes the text through the shared scratch_longnumber, developing it before the mixing, so a
 * caller must not keep its own value there.
 */
#include "session/reseed.h"

#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "core/messages.h"
#include "core/translate.h"
#include "session/globals.h"
#include "session/session_state.h"

void reseed_from_text(const wxString& text)
{
    scratch_longnumber.from_text(text);
    scratch_longnumber.develop_lonu(2, 1);
    random_pool.mix_longnumber(scratch_longnumber, 0);
    throwmsg(translated("PRNG has been successfully remixed \nwith input string"), 5);
}
