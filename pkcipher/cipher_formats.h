#pragma once
// The two file formats of public-key encipherment, writers and readers side
// by side: the elliptic cipher file (ell_cipher_file.cpp) and the signed-
// document compound (compound.cpp).
//
// Elliptic cipher file, in file order:
//   uncapped:            plaintext header, cipher body
//   capped, password:    cap salt (256), counter primer (512), capped header, cipher body
//   capped, "intrinsic": counter primer (512), capped header, cipher body
// Plaintext header, no line end after it:
//   "kid: " ID " domnam: " DOMAIN "\n Bx: " HEX "\n By: " HEX " algo: " NAME " X:"
// The body is encipher_append's output, keyed with the significant bytes of
// x(k*G) (least significant first), over [metainfo block, the file's bytes].
// The recipient finds k*G as (d^-1 mod q)*(Bx, By). There is no KDF and no
// MAC on purpose: stored files depend on exactly this.
//
// Metainfo block: 30 random bytes (no "X:" pair among them), " fnam: ",
// the name token, N blanks, " X:". It ends at the first "X:" of the plain.
//
// Compound ("<document>.sf"): "Domnam: " D "\n r: " R "\n s: " S " "
// "\nHash: " H "  end_sig:" N blanks, then "split_here:", then the document.
#include "core/mixing/cipher_rows.h"
#include "core/secure_memory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

class longnumber;
class ellpoint;
class ellipdomain;

// ---------------------------------------------------------------- cipher table

// The (h, r, p) of each body cipher name, as the cipher's row holds them
// (core/mixing/cipher_rows.h). Its "flightx" and "chimera" rows differ from
// lock_file's: elliptic cipher files always use these.
struct ell_cipher_row {
    const char* name;
    int h; // block length
    int r; // round argument
    int p; // round count
    const cipher_row* cipher;
};
// The row of a cipher name (exact comparison after the translation lookup);
// null for a name outside the eleven the encipherers offer.
const ell_cipher_row* ell_cipher_row_of(const wxString& name);
// All eleven rows, in table order.
const std::vector<ell_cipher_row>& ell_cipher_rows();

// ---------------------------------------------------------------- header

// The end mark of the header and of the metainfo block.
wxString ell_end_mark(); // "X:"

// Field widths the header readers take (bytes of the file).
constexpr size_t header_key_id_width = 200;
constexpr size_t header_domain_width = 100;
constexpr size_t header_coordinate_width = 1000;
constexpr size_t header_cipher_width = 50;

// The texts of one header; bx and by as longnumber::to_hex writes them.
struct ell_header {
    wxString key_id;
    wxString domain_name;
    wxString bx, by;
    wxString cipher_name;
};

// The header text, end mark included.
wxString ell_header_text(const ell_header& h);
// Fills bx and by from the header point (to_hex, most significant first).
bool set_header_point(ell_header& h, ellpoint& point);

// Why a header cannot be written so that the readers read it back. Tokens are
// non-empty, hold no white space and no "X:", and fit the readers' widths
// (counted in UTF-8 bytes); the coordinates are hex digits.
enum class header_fault { none, key_id, domain_name, coordinate, cipher_name };
header_fault check_ell_header(const ell_header& h);

// One token as the readers take it: non-empty, no white space, no "X:", at
// most width UTF-8 bytes.
bool is_header_token(const wxString& text, size_t width);

// The uncapped header's bytes (UTF-8, as the toolkit's converter writes it).
std::string ell_header_bytes(const wxString& text);
// The bytes a capped header carries: one per character, a code below 128 as
// it is, any other the locale's single byte for it or '?' (longnumber::from_chars).
std::vector<unsigned char> ell_header_cap_bytes(const wxString& text);

// The header's tokens as read from the start of a file.
struct ell_header_tokens {
    std::string key_id, domain_name, bx, by, cipher_name; // UTF-8 bytes
};
// Scans like "kid: %200s domnam: %100s Bx: %1000s By: %1000s algo: %50s"
// (a blank matches any run of white space): the number of fields read, 0 to
// 5. Four means a header without a cipher name.
int scan_ell_header(const std::string& bytes, ell_header_tokens& out);
// The same over the first bytes of a file: a regular file only, at most
// header_read_limit bytes read. -1 when it cannot be opened or read.
constexpr size_t header_read_limit = 16384;
int read_ell_header_file(const wxString& path, ell_header_tokens& out);

// The body key: the significant bytes of x, least significant first.
bool ell_body_key(const longnumber& x, secure_bytes& key);
// The recipient's side: R := (d^-1 mod q) * v on the domain. False for a
// scalar without inverse.
bool ell_body_point(const ellpoint& v, const longnumber& d, ellipdomain& domain, ellpoint& r);

// ---------------------------------------------------------------- capped layout

constexpr size_t cap_salt_length = 256;
constexpr size_t cap_primer_length = 512;
// The writers cap at most this many header bytes; a longer header is refused.
constexpr size_t cap_header_limit = 4000;
// Bytes in front of the capped header: 768 for a password, 512 for "intrinsic".
size_t cap_prefix_length(bool intrinsic);
// The key text that takes the cap key from the recipient's public point.
wxString intrinsic_cap_word(); // "intrinsic", translated

// ---------------------------------------------------------------- metainfo block

constexpr size_t metainfo_lead_length = 30;
// The readers take the name token up to this many bytes.
constexpr size_t metainfo_token_width = 400;

// Thirty bytes from random_pool, drawn anew pairwise until no "X:" is left.
void draw_metainfo_lead(unsigned char lead[metainfo_lead_length]);
// The same with the bytes taken from next (tests force the redraws with it):
// the pairs are scanned from the first; a pair reading "X:" gets two fresh
// bytes (first, then second) until it does not, and the scan then steps back
// one pair, since the new first byte may complete an "X:" to its left.
void fill_metainfo_lead(unsigned char lead[metainfo_lead_length], const std::function<unsigned char()>& next);
// True when no two consecutive bytes read "X:".
bool lead_is_clean(const unsigned char* lead, size_t n);

// The name token of a file (folder dropped): in the name part every blank
// becomes "_" and every "X:" "X_"; then "." and the extension, treated the
// same way, when there is a non-empty one (toolkit path splitting: a name
// that only begins with "." has none; "name." has an empty one).
wxString metainfo_name_token(const wxString& path);

// floor(sqrt(r16 * length / divisor)) + r8, in floating point.
constexpr double metainfo_divisor = 16009.0;
constexpr double compound_divisor = 16003.0;
size_t padding_blanks(unsigned r16, uint64_t length, unsigned r8, double divisor);

// lead, " fnam: " token (UTF-8), blanks, " X:".
std::string metainfo_block(const unsigned char lead[metainfo_lead_length], const wxString& token,
                           size_t blanks);

// Reads a deciphered plain's start: block_length := the bytes through the
// first "X:"; token := the name token read after the 30 lead bytes as
// " fnam: %400s" (UTF-8 bytes).
enum class metainfo_read { ok, no_end_mark, no_name };
metainfo_read read_metainfo(const std::string& plain_start, std::string& token, size_t& block_length);

// ---------------------------------------------------------------- compound

wxString compound_end_mark();   // "end_sig:"
wxString compound_split_mark(); // "split_here:"
wxString compound_suffix();     // ".sf"
wxString signature_suffix();    // ".ecsg"

// The compound signature block: "Domnam: " D, "\n r: " R, "\n s: " S " ",
// "\nHash: " H "  end_sig:", then padding blanks (UTF-8).
std::string compound_signature_block(const wxString& domain_name, const wxString& r_hex,
                                     const wxString& s_hex, const wxString& hash_name, size_t padding);
// The signature padding: padding_blanks with the divisor 16003.
size_t compound_padding(unsigned r16, uint64_t length, unsigned r8);

// document + ".sf".
wxString compound_name_of(const wxString& document);
// For a compound's name: the document (the name less ".sf") and its signature
// file (the document + ".ecsg"). False when the name does not end in ".sf"
// or nothing is left before it.
bool compound_part_names(const wxString& compound, wxString& document, wxString& signature);

// Joins: the signature file, "split_here:", then the document (splice_files_term,
// count 0, through a temporary renamed into place). True when complete.
bool join_compound(const wxString& signature_file, const wxString& document, const wxString& compound);

// Taking a compound apart. The two-marker split: signature := the bytes before
// the first "end_sig:", document := the bytes after the first "split_here:"
// behind it. The one-marker split: signature := the bytes before the first
// "split_here:", document := the bytes after it. A missing marker is a
// failure: nothing is written and the compound stays. Both outputs go through
// temporaries beside them; an existing file of either name is moved to a
// free "_old" name first. The compound itself is never changed.
// no_end_mark / no_split_mark: the two-marker split's "end_sig:" or the
// "split_here:" behind it missing; no_mark: the one-marker split's "split_here:".
enum class compound_split { done, not_opened, no_end_mark, no_split_mark, no_mark, is_input, not_written };
compound_split split_compound_two(const wxString& compound, const wxString& signature,
                                  const wxString& document);
compound_split split_compound_one(const wxString& compound, const wxString& signature,
                                  const wxString& document);
// The message of a failed split ("Warning, Splitmarker 1 not found", ...);
// empty for done.
wxString compound_split_message(compound_split result);
