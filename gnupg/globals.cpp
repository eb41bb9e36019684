#include "gnupg/globals.h"
#include "gnupg/gpg_runner.h"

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

gpg_child_record gpg_process;

wxArrayString priv_keyids, priv_uids, priv_algos, priv_keylens, priv_keylines, priv_fprs;
wxArrayString pub_keyids, pub_uids, pub_algos, pub_keylens, pub_keylines;
int sel_priv_index = 0;
wxString sel_priv_keyid;
int sel_pub_index = 0;
wxString sel_pub_keyid;

int gpg_busy_after_ms = 700;
int gpg_dialog_tick_ms = 1000;
