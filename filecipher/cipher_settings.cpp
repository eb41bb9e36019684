/*
 * Defines the file ciphers' shared settings with their start values.
 */
#include "filecipher/cipher_settings.h"

wxString cryptpath;
wxString last_cipher_dir;
int default_cipher_index = -1;
int login_key_length = 64;
