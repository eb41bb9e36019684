#include "keystore/key_lists.h"

#include "core/files/file_names.h"
#include "core/translate.h"
#include "filecipher/secrets_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

longnumber session_key = [] {
    longnumber key(8);
    key.set_secret();
    return key;
}();

unsigned char secret_files_locked = 1;

unsigned char logged_in = 0;

const char* const private_name_list = "ell_knamfile.knf";
const char* const private_key_list = "ell_Keyfile.kyf";
const char* const public_name_list = "e_ell_knamfile.knf";
const char* const public_key_list = "e_ell_Keyfile.kyf";

wxString key_list_path(const char* name)
{
    return secrets_dir + "/" + translated(name);
}
