/*
 * Defines the plaintext file names of the four key lists and joins one to the secrets folder;
 * at-rest suffixes such as "_c3" are not included.
 */
#include "keystore/lists/key_lists.h"

#include "core/files/file_names.h"
#include "core/translate.h"
#include "filecipher/globals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const private_name_list = "ell_knamfile.knf";
const char* const private_key_list = "ell_Keyfile.kyf";
const char* const public_name_list = "e_ell_knamfile.knf";
const char* const public_key_list = "e_ell_Keyfile.kyf";

wxString key_list_path(const char* name)
{
    return secrets_dir + "/" + translated(name);
}
