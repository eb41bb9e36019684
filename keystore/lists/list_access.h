#pragma once
// The one way into the four key lists. At rest each list is only its cipher;
// its plaintext exists for one access, inside a staging folder of its own in
// the secrets folder (keystore/lists/recode_staging.h), and is then removed.
//
//   read:  the cipher is copied into a staging folder and unlocked there; the
//          cipher in place is never touched.
//   write: every list taking part is read first; the new plaintexts are
//          written and locked in one staging folder, and then committed
//          together: after a crash at any point the lists hold the old
//          records or the new ones, never a mix of the two. A cipher that
//          changed since it was read (another writer) stops the commit.
//
// Nothing is touched unless logged_in is set, nor while another running
// instance holds the secrets folder (keystore/folder_lock.h). Every access
// first finishes or removes what a crash left (staging folders, plaintexts,
// temporary files). The public key list is unlocked with the no-question
// flag: a failed MAC is a refusal. Its older "_c3" form is converted once,
// and never read again once the "_cph" form has existed.
#include "keystore/folder_lock.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class recode_staging;

enum class key_list { private_names, private_keys, public_names, public_keys };

// The plaintext's file name ("ell_knamfile.knf" ...).
const char* key_list_name(key_list list);

// 1 when the session holds the user's verified key; otherwise the refusal
// message and 0.
bool key_lists_usable();

// A read-only access: ok() when the list was unlocked and opened. The
// destructor closes it and removes the plaintext; the cipher is never rewritten.
class key_list_reading {
public:
    explicit key_list_reading(key_list list);
    ~key_list_reading();
    key_list_reading(const key_list_reading&) = delete;
    key_list_reading& operator=(const key_list_reading&) = delete;

    bool ok() const { return file_ != nullptr; }
    // unlocked() but not ok(): the plaintext could not be opened.
    bool unlocked() const { return unlocked_; }
    std::FILE* file() { return file_; }
    // The cipher the plaintext came from, as it was read.
    const std::string& cipher() const { return cipher_; }
    // The whole plaintext (read once, then the file is at its end).
    bool read_all(std::string& out);
    void finish();

private:
    secrets_folder_access access_;
    key_list list_;
    std::unique_ptr<recode_staging> staging_;
    std::string cipher_;
    bool unlocked_ = false;
    std::FILE* file_ = nullptr;
};

struct key_list_change {
    key_list list;
    bool append;      // true: bytes go after the old content; false: replace it
    std::string bytes;
};

// Commits the changes together, all or nothing (see above). False after a
// message; then every list holds its old records.
bool change_key_lists(const std::vector<key_list_change>& changes);

// Test seam: called before each step of an access with the list's file
// name: "unlock" (each list read), then for each list written "write",
// "lock" and "rename" (into the commit), and "commit" once; false makes
// that step fail.
using key_list_step_hook = std::function<bool(const char* step, const char* list)>;
void set_key_list_step_hook(key_list_step_hook hook);

// Removes any plaintext or temporary file of the list left behind by a
// crash ("<list>", and the temporaries of "<list>", "<list>_c3", "<list>_cph"
// and "<list>.new" by their exact names, core/files/temporary_files.h).
void sweep_key_list_leftovers(key_list list);
// What every access runs first: interrupted commits finished (or removed),
// then the leftovers of all four lists swept.
void sweep_all_key_list_leftovers();

// Overwrites a string's bytes before it is emptied.
void wipe_bytes(std::string& bytes);
