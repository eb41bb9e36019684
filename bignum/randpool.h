#pragma once
// randpool: the program's one source of random bytes (salts, nonces, IVs,
// ephemeral keys, fillers), and its one object `random_pool`.
//
// The state and the output derived from it live in locked memory and are wiped
// when released. Every operation below holds the pool's one lock for its whole
// length (a draw includes the refill it triggers), so the GUI thread and the
// signing precalculation thread may draw at the same time; only the writing of
// the pool file, with its messages, runs after the lock is released.
//
// Bytes from the kernel (getrandom) are stirred in at construction, at priming,
// at every load and every save: the built-in seed and a picked file alone
// would be guessable. The pool never serves bytes from its unprimed built-in
// state: a draw before priming first primes from the kernel, and fails when
// not even that is possible.
//
// A child made by fork() starts with its parent's state: before its first
// draw the pool stirs in fresh kernel bytes, so that the two processes never
// serve the same bytes. `random_pool`'s lock is taken around the fork, so the
// child never inherits it held by a thread it does not have.
//
// The pool file ("randpool.rnpl") holds the state in the lonufil form,
// enciphered with longnumber::lonu_encipher under a key and the name
// "Tolvas_l". The pool never decides which key that is: callers pass the key
// of the session the file belongs to, or none while only the placeholder key
// exists (nothing is then loaded or stored).
#include "bignum/longnumber.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <wx/string.h>

// The pool file's name inside the secrets folder.
extern const char* const pool_file_name;   // "randpool.rnpl"
// The at-rest transform name the pool file is enciphered with.
extern const char* const pool_cipher_name; // "Tolvas_l"

// Whether prime() asks the user, through the asker (core/ask_user.h): a file
// (priming_file_prompt, an open question) and characters typed as extra
// input (priming_text_prompt, hidden as a passphrase is). Off: prime() takes
// the kernel's bytes without asking. The dialog layer turns it on.
void set_priming_asks(bool asks);
// The questions' prompts; attempt: 1..4.
wxString priming_file_prompt(int attempt);
wxString priming_text_prompt(int attempt);
// The attempt a file question of prime() is for; 0 for any other question.
int priming_file_attempt(const wxString& message);

// The one-way digest the priming takes of the picked file: true with digest
// holding the file's value, false when the file could not be hashed. The
// program installs its named file hash at start-up; without one the pool
// digests the file with its own one-way function. Pass null to remove it.
using priming_hash_function = bool (*)(const wxString& file, longnumber& digest);
void set_priming_hash(priming_hash_function hash);

class randpool {
public:
    // Unprimed: built-in seed plus kernel bytes; needs_priming() is true.
    randpool();
    // Wipes the state.
    ~randpool();
    randpool(const randpool&) = delete;
    randpool& operator=(const randpool&) = delete;

    // ---- draws ----
    // The next random byte, 0..255; -1 only when the pool could not be primed.
    int getbyte();
    // count bytes into buf, as getbyte takes them; 1, or 0 when the pool could
    // not be primed or a refill could not mix (buf is then zeroed), or when
    // count is negative.
    int fill_bytes(int count, unsigned char* buf);
    // number := n random bytes (its buffer resized to n); 1, or 0 as above.
    int fill_longnumber(longnumber& number, int n);

    // ---- mixing ----
    // State := develop_salt(3 rounds) of the state with number as salt, to
    // `length` bytes (0: the state buffer's length); the output is derived
    // anew, the step counter and read position return to 0 and the remix
    // interval follows the state's length. An empty number mixes no salt.
    // Does not write the pool file. Returns the development's result.
    int mix_longnumber(const longnumber& number, int length);

    // ---- priming, loading, saving ----
    // Makes the pool usable. With a key and an existing pool file at
    // pool_path: loads it (see load). Otherwise, or when loading fails: tells
    // the user that the pool needs priming and asks, at most four times, for a
    // file and typed characters (prime_from); on success stores a new pool
    // file when a key and a path are given. Without installed questions it
    // primes from the kernel's bytes. 1 when usable, 0 after the closing
    // message when the user gave up (closing is the caller's business).
    int prime(const wxString& pool_path, const longnumber* key);
    // Primes from the kernel's bytes alone, asking nothing and reading no
    // file, when the pool still needs priming. 1 when usable afterwards.
    int prime_from_kernel_if_needed();
    // The priming itself, without a dialog: the file's digest, the typed text,
    // kernel bytes and the time are mixed in. 1, or 0 with a message when the
    // file cannot be read or is empty.
    int prime_from(const wxString& file, const wxString& text);
    // Reads the pool file under key, stirs in kernel bytes and the time, then
    // writes the file back with an advanced state, so that a session that ends
    // without saving never replays its stream in the next. 1 on success; 0
    // (pool unchanged) when the file is missing, unreadable or too short.
    int load(const wxString& pool_path, const longnumber& key);
    // Mixes in the time and kernel bytes, writes the state to pool_path
    // (lonufil, enciphered under key with "Tolvas_l"; written to a temporary
    // file in the same folder, then renamed), then advances the state in
    // memory. An unprimed pool is never written (false). False when the write
    // fails (the writer reports it).
    bool save(const wxString& pool_path, const longnumber& key);

    // The needs-initialisation flag: true from construction until the pool
    // has been loaded or primed.
    bool needs_priming() const { return needs_init_.load(std::memory_order_acquire) != 0; }

    // Refills between two remixes with the time, as the last mix set it.
    uint32_t remix_interval() const;

    // State bytes and output bytes per refill.
    static constexpr uint32_t state_bytes = 128;
    static constexpr uint32_t output_bytes = 64;
    // Files the priming asks for before it gives up.
    static constexpr int priming_attempts = 4;

private:
    bool prime_from_kernel();
    int mix_locked(const longnumber& number, int length);
    // False when a development failed: nothing may then be served.
    bool refill_locked();
    bool derive_output_locked();
    void set_remix_interval_locked();
    // Moves the state on and puts the pool file's own branch of it in file_state.
    void branch_locked(longnumber& file_state);
    bool stir_locked(const unsigned char* extra, size_t extra_len);
    // In a process forked since the last draw: kernel bytes stirred in first.
    // False when that mixing failed (nothing may then be served).
    bool reseed_after_fork_locked();
    static void before_fork();
    static void after_fork_in_parent();
    static void after_fork_in_child();

    mutable std::mutex lock_;
    longnumber state_;
    longnumber output_;
    longnumber work_;          // scratch for the refill, kept to avoid reallocating
    uint32_t read_pos_ = 0;    // next output byte
    uint32_t step_ = 0;        // refills since the last mix
    uint32_t remix_interval_ = 10;
    uint64_t blocks_ = 0;      // refills ever made: every refill's salt differs
    uint64_t forks_seen_ = 0;  // the process's fork count at the last reseed
    std::atomic<unsigned char> needs_init_{1};
};
