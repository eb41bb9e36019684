/*
 * Gives the settings' process-wide defaults the values they hold before start-up.
 */
#include "session/frame_values.h"

wxString default_pubkey_name;
wxString default_privkey_name;
unsigned char local_mode = 1;
int default_hash_index = -1;
