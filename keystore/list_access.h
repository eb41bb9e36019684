#pragma once
// The one way into the four key lists. At rest each list is only its cipher;
// its plaintext exists for one access and is then removed.
//
//   read:  the cipher stays; unlocked with the keep variant, read, plaintext removed.
//   write: every list taking part is unlocked (keep) and read first; the new
//          plaintext is written to a temporary file (O_EXCL, 0600), renamed to
//          the plaintext name and locked, the lock replacing the cipher by
//          rename. Lists of a pair are committed in the order given (name
//          list first); when a later one fails, the earlier ones get their
//          old bytes back.
//
// Nothing is touched unless logged_in is set. A plaintext or temporary file
// found before an access (left by a crash) is removed unread. The public key
// list is unlocked with the no-question flag: a failed MAC is a refusal. Its
// older "_c3" form is converted once, and removed only after its "_cph" exists.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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
    // The whole plaintext (read once, then the file is at its end).
    bool read_all(std::string& out);
    void finish();

private:
    key_list list_;
    bool unlocked_ = false;
    std::FILE* file_ = nullptr;
};

struct key_list_change {
    key_list list;
    bool append;      // true: bytes go after the old content; false: replace it
    std::string bytes;
};

// Commits the changes in order, all or nothing (see above). False after a
// message; then every list holds its old records.
bool change_key_lists(const std::vector<key_list_change>& changes);

// Test seam: called before each step ("unlock", "write", "rename", "lock")
// of a write with the list's file name; false makes that step fail.
using key_list_step_hook = std::function<bool(const char* step, const char* list)>;
void set_key_list_step_hook(key_list_step_hook hook);

// Removes any plaintext or temporary file of the list left behind by a
// crash. Every access runs it first.
void sweep_key_list_leftovers(key_list list);

// Overwrites a string's bytes before it is emptied.
void wipe_bytes(std::string& bytes);
