/*
 * Holds the file ciphers' shared mutable state; secrets_dir calls the translation lookup during
 * static initialisation.
 */
#include "filecipher/globals.h"
#include "core/translate.h"

wxString secrets_dir = translated("x_secrets");
wxString cryptpath;
wxString last_cipher_dir;
int default_cipher_index = -1;
int login_key_length = 64;
