#include "gnupg/gpg_state.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/globals.h"

wxString gpg_program()
{
    wxString word = gpg_prefix;
    word.Trim(true).Trim(false);
    // Only the two known words start anything: the off values, or a prefix
    // set to something else, must never run a program of that name.
    if (word == "gpg" || word == "gpg1" || word == "gpg2")
        return word;
    return wxString();
}

void gpg_disable()
{
    throwmsg(translated("Invoking GnuPG failed\n disabling ") + gpg_prefix, 2);
    gpg_prefix = translated("none");
    gpg_probed = false;
    gpg1_found = false;
    gpg2_found = false;
    gpg1_program.clear();
    gpg2_program.clear();
}
