#pragma once
// The signature file ".ecsg" (also the head of a timestamp and of the
// signed-and-enciphered compound, and the maintainer's ".ecsm"):
//
//   "Domnam: <domain>\n r: <hex r>\n s: <hex s> \nHash: <hash name> "
//
// with no line end at the end. r and s in longnumber's lower-case hex ("0"
// for zero, a leading "0" for a top byte below 16); r is not reduced mod q.
// The sign-and-encipher variant ends in "  end_sig:" and N blanks instead of
// the last blank.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <wx/string.h>

class longnumber;

// The 21 hash names a signature may name; the maintainer's check accepts
// only those of maintainer_signature_hashes that may also prove a document
// (hashing/proof_hashes.h), as every verifier does.
extern const char* const known_signature_hashes[21];
extern const char* const maintainer_signature_hashes[9];
bool known_signature_hash(const wxString& name);
bool maintainer_signature_hash(const wxString& name);

// The file's bytes; false when a number has no hex form.
bool signature_text(const wxString& domain, longnumber& r, longnumber& s, const wxString& hash,
                    std::string& out);

// The variant's padding: floor(sqrt((256 b1 + b2) L / 16003)) + b3 blanks.
uint64_t signature_padding_blanks(unsigned b1, unsigned b2, unsigned b3, uint64_t length);
// The variant's bytes for the signed file `signed_file`: b1 and b2 drawn from
// random_pool before its length is taken, b3 after. False when the pool or
// the hex form fails.
bool signature_variant_text(const wxString& domain, longnumber& r, longnumber& s,
                            const wxString& hash, const wxString& signed_file, std::string& out);

enum class signature_write {
    written,
    declined, // the file existed and the overwrite question was not answered yes
    failed,   // reported; an old file stays as it was
};

// Writes the bytes through a temporary file in the same folder and a rename.
// ask_first: an existing file is replaced only after a yes to "Elliptic
// Signature is already present\n overwrite(OK) or Cancel?". A failure is
// shown ("could not write the signature file\n<name>\nthe old file is kept").
signature_write write_signature_file(const wxString& path, const std::string& bytes,
                                     bool ask_first);

// The reader's token widths in bytes: the verification dialog and the
// maintainer's check read 50/800/50, the timestamp check 100/500/50.
struct signature_widths {
    size_t domain;
    size_t number;
    size_t hash;
};
constexpr signature_widths verify_signature_widths{50, 800, 50};
constexpr signature_widths stamp_signature_widths{100, 500, 50};

struct signature_fields {
    std::string domain; // UTF-8 bytes as read
    std::string r;
    std::string s;
    std::string hash; // empty when the hash field failed
};

enum class signature_read {
    ok,
    missing,      // no such file
    open_error,   // not a regular file, or it cannot be opened
    domain_error, // "Domnam:" or its token
    r_error,
    s_error,
    hash_error, // the first three fields are in `out`
};

// Reads the four fields as the formatted reader would ("Domnam: %Ns ",
// "r: %Ns ", "s: %Ns ", "Hash: %Ns "): the file must begin with "Domnam:",
// white space of any kind between fields, a token cut at its width (the rest
// then fails the next keyword). Nothing after the hash name is read.
signature_read read_signature_fields(const wxString& path, const signature_widths& widths,
                                     signature_fields& out);
// The same on an open stream (read from where it stands; not closed).
signature_read read_signature_stream(std::FILE* in, const signature_widths& widths,
                                     signature_fields& out);
