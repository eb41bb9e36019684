#pragma once
// The four key lists of the key store in secrets_dir, in the order the
// recoding handles them, and the functions that lock and unlock them.
//
//   "ell_knamfile.knf"    private key names  at rest + "_c3"   "Csqdjv_3_7" (lock_file)
//   "ell_Keyfile.kyf"     private keys       at rest + "_c3"   "Csqdjv_3_7" (lock_file)
//   "e_ell_knamfile.knf"  public key names   at rest + "_c3"   "Csqdjv_3_7" (lock_file)
//   "e_ell_Keyfile.kyf"   public keys        at rest + "_cph"  "G_wrb_8y" (lock_plaintext),
//                                            or the older + "_c3", read once and converted
#include <wx/string.h>

class longnumber;

enum class rest_form { c3, cph };

struct secret_list {
    const char* name;    // the plaintext's file name
    rest_form form;
    const char* unlock_error; // the message when it cannot be unlocked
    const char* lock_error;   // the message when it cannot be locked
};

constexpr int secret_list_count = 4;
extern const secret_list secret_lists[secret_list_count];
constexpr int private_key_list_index = 1;

// "_c3" and "_cph" after the translation lookup.
wxString rest_suffix(rest_form form);
// The older form the public key list may still be kept in.
wxString older_rest_suffix();

// Each takes the plaintext's path. unlock: the locked form (path + suffix) is
// deciphered into path and removed; lock: path is enciphered into its locked
// form and removed. unlock_cph also reads the older "_c3" form. True on success.
struct secret_list_locks {
    bool (*unlock_c3)(const wxString& path, const longnumber& key);
    bool (*lock_c3)(const wxString& path, const longnumber& key);
    bool (*unlock_cph)(const wxString& path, const longnumber& key);
    bool (*lock_cph)(const wxString& path, const longnumber& key);
};

// The functions in use; set_secret_list_locks(nullptr) restores the built-in ones.
const secret_list_locks& current_secret_list_locks();
void set_secret_list_locks(const secret_list_locks* locks);

// Once the public key list has been kept in its authenticated "_cph" form, a
// mark beside the lists ("e_ell_Keyfile.kyf_cph_seen") says so; from then on
// an older "_c3" form in its place is a rollback, never a list to convert.
void mark_authenticated_public_list();
// True (after the intruder alert) when the mark is there: the older form
// must not be read.
bool older_public_list_refused();
