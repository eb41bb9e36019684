#pragma once
// Which hash names may prove a document: a signature, a timestamp or a MAC
// holds only under a hash whose value binds every byte and the length of the
// document and cannot be inverted.
//
// They may: "sha2", "sha4", "JH", "skein" (published digests with length
// padding), and "Tolvas_lx", "Tolvas_lx3", "Tolvas_lc", "Tolvas_ld",
// "Tolvas_lb" (the first block is salted with its pad count, and every round
// folds the block back in, so neither padding nor a mixer can be undone).
//
// They may not: "Csqdjv_3_7", "Tolvas_3", "Tolvas_4", "Tolvas_5",
// "Tolvas_x2", "Tolvas_x5", "Tolvas_o2", "Tolvas_o5", "Tolvas_l" (the short
// first block is index-padded from its own bytes and the length is bound
// nowhere: a document and the same document with its padding written into it
// hash alike), and "Tolvas_b", "Tolvas_c", "Tolvas_d" (a document of one
// block hashes to its padded block itself: anyone can write a document of a
// chosen value, and the padding collides as above). Any other name is
// hashed as "Tolvas_lc" but names nothing a proof can rest on: refused too.
//
// Plain hashing of a file may use every name; only proofs are restricted.
#include <wx/string.h>

constexpr int proof_hash_count = 9;
extern const char* const proof_hash_names[proof_hash_count];

// True for a name of the first kind (compared exactly with its translated form).
bool proof_hash(const wxString& name);

// The refusal for a name of the second kind, naming it.
wxString weak_hash_message(const wxString& name);

// The hash names of the settings' default-hash indexes 0 ... 5.
constexpr int default_hash_choice_count = 6;
extern const char* const default_hash_choices[default_hash_choice_count];
// The default a new user gets, and what stands for a setting naming no proof
// hash: 2, "skein" (Skein-1024, 128 bytes), at least as long as the order of
// every built-in domain (the first key pair's "velmor_768_1" has 96 bytes),
// so that the defaults never draw the hash-shorter-than-domain warning.
constexpr int new_user_hash_index = 2;
// The index the signing dialogs preset from a default-hash index: the index
// itself when it names a proof hash, else new_user_hash_index, also for an
// index not yet set.
int proof_default_hash_index(int index);
