#pragma once
// Moving the secret files from one session key to another: the four key
// lists (and the private scalars inside the private key list) are
// deciphered under the old key and enciphered under the new one, and the
// domain list "ellipse_list.els" gets a new MAC under the new key when its
// old MAC, the maintainer's signature or the user (the domain alarm) vouches
// for it.
//
// All or nothing: every new file is prepared in a staging folder inside
// secrets_dir and committed together (keystore/lists/recode_staging.h). A list
// that does not unlock, a damaged record, a failed lock or MAC leaves every
// file as it was and gives false; the caller then keeps the old key.
#include "keystore/lists/recode_staging.h"

#include <string>
#include <vector>
#include <wx/string.h>

class longnumber;

// A caller's file of secrets_dir that must change together with the lists
// ("salt.txt", "old_salts.txt", "paphr_hash.tolva"): name and new content.
struct recode_extra_file {
    wxString name;
    std::string bytes;
};

// With secret_files_locked clear only the extra files are written. outcome,
// when given, tells how the commit ended. A commit that fails halfway
// (completes_later, undone_later) leaves the files between the two keys
// until the next start finishes it: the session can go on with neither key,
// so quit_requested is set.
bool recode_secret_files(const longnumber& new_key, const longnumber& old_key,
                         const std::vector<recode_extra_file>& extra_files = {},
                         recode_staging::commit_result* outcome = nullptr);

// For the start-up, before anything reads the secrets folder: finishes a
// recoding that was cut short after its commit began, removes one that was
// not. Running it again does no harm.
bool finish_interrupted_recoding();
