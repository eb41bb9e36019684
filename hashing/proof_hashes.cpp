/*
 * Decides by name which hashes may stand behind a proof. proof_hash searches the list, and
 * proof_default_hash_index uses it to replace an unsuitable default.
 */
#include "hashing/proof_hashes.h"

#include "core/translate.h"

const char* const proof_hash_names[proof_hash_count] = {
    "sha2", "sha4", "JH", "skein", "Tolvas_lx", "Tolvas_lx3", "Tolvas_lc", "Tolvas_ld", "Tolvas_lb"};

// The position is the settings index, so the order must not change.
const char* const default_hash_choices[default_hash_choice_count] = {"sha4",     "JH",       "skein",
                                                                     "Tolvas_b", "Tolvas_c", "Tolvas_d"};

bool proof_hash(const wxString& name)
{
    for (const char* n : proof_hash_names)
        if (name == translated(n))
            return true;
    return false;
}

wxString weak_hash_message(const wxString& name)
{
    return translated("Hash \"") + name +
           translated("\" cannot prove a document:\nits value does not bind every byte and the "
                      "length\nof the document, or it can be inverted.\n\nRefused.");
}

int proof_default_hash_index(int index)
{
    if (index < 0 || index >= default_hash_choice_count)
        return new_user_hash_index;
    // Index 1 ("JH") is on the list and stays; index 3 ("Tolvas_b") is not and becomes 2, "skein".
    return proof_hash(translated(default_hash_choices[index])) ? index : new_user_hash_index;
}
