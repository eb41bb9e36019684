#include "gnupg/gpg_state.h"
#include "core/messages.h"
#include "core/translate.h"

wxString gpg_prefix = "none ";
bool gpg_probed = false;
bool gpg1_found = false;
bool gpg2_found = false;
wxString gpg1_program;
wxString gpg2_program;

int gpg_time_limit_ms = 120000;
int gpg_keygen_time_limit_ms = 900000;
// Far above any listing or verification GnuPG prints, far below what would
// strain memory (a kept line costs about four times its bytes).
size_t gpg_output_limit_bytes = size_t(32) << 20;
size_t gpg_output_limit_lines = 200000;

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
