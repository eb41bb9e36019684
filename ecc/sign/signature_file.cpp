/*
 * Writes signatures as short labelled text and reads them back. The writer joins domain name, r, s
 * and hash name in a fixed order, and the reader expects the same labels in that order, so both
 * sides must change together. Text is built completely in memory before write_signature_file
 * replaces the target. Reading checks the path first, then scans the open stream field by field
 * and reports the first field that fails.
 */
#include "ecc/sign/signature_file.h"

#include "bignum/globals.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/files/file_reader.h"
#include "core/files/regular_files.h"
#include "core/files/replace_file.h"
#include "core/messages.h"
#include "core/question.h"
#include "core/text_scan.h"
#include "core/translate.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Holds the same 21 names as the signing table in sign_hash.cpp, in another order. A name added
// only here would pass known_signature_hash and still be refused by ell_verify.
const char* const known_signature_hashes[21] = {
    "Csqdjv_3_7", "sha2",      "Tolvas_3",   "Tolvas_4",  "Tolvas_5",  "Tolvas_x2", "Tolvas_x5",
    "Tolvas_o2",  "Tolvas_o5", "sha4",       "Tolvas_l",  "Tolvas_lx", "Tolvas_lx3", "Tolvas_lc",
    "Tolvas_ld",  "Tolvas_lb", "Tolvas_b",   "Tolvas_c",  "Tolvas_d",  "JH",        "skein"};

// Each of these also stands in known_signature_hashes.
const char* const maintainer_signature_hashes[9] = {"Csqdjv_3_7", "sha2",      "Tolvas_3",
                                                    "Tolvas_o2",  "Tolvas_o5", "sha4",
                                                    "Tolvas_lx",  "Tolvas_lx3", "Tolvas_lc"};

namespace {

// Taking the array by reference lets the compiler supply N, so both lists share this code without
// a separate count.
template <size_t N>
bool listed(const char* const (&names)[N], const wxString& name)
{
    for (const char* n : names)
        if (name == translated(n))
            return true;
    return false;
}

// Leaves out untouched when the conversion fails.
bool hex_of(longnumber& n, std::string& out)
{
    wxString hex;
    if (!n.to_hex(hex, 0))
        return false;
    out = std::string(hex.utf8_str());
    return true;
}

bool body_text(const wxString& domain, longnumber& r, longnumber& s, const wxString& hash,
               std::string& out)
{
    std::string rh, sh;
    if (!hex_of(r, rh) || !hex_of(s, sh))
        return false;
    // With domain X, r 12, s 34 and hash sha2 the lines are "Domnam: X", " r: 12", " s: 34 " and
    // "Hash: sha2", with no newline at the end. The labels must stay as read_signature_stream
    // scans them.
    out = "Domnam: " + std::string(domain.utf8_str()) + "\n r: " + rh + "\n s: " + sh + " " +
          "\nHash: " + std::string(hash.utf8_str());
    return true;
}

// One field: the keyword's letters must match (a blank in it skips any white
// space), then a token cut at width bytes and ended at a NUL, then white
// space; as the signature files have always been read.
bool scan_field(text_scan& in, const char* keyword, size_t width, std::string& out)
{
    std::string value;
    if (!in.literal(keyword) || !in.token_cut(value, width))
        return false;
    in.skip_space();
    out = before_nul(value);
    return true;
}

} // namespace

bool known_signature_hash(const wxString& name)
{
    return listed(known_signature_hashes, name);
}

bool maintainer_signature_hash(const wxString& name)
{
    return listed(maintainer_signature_hashes, name);
}

bool signature_text(const wxString& domain, longnumber& r, longnumber& s, const wxString& hash,
                    std::string& out)
{
    if (!body_text(domain, r, s, hash, out))
        return false;
    out += ' ';
    return true;
}

// The first two bytes form a weight from 0 to 65535, and the count grows with the square root of
// weight times length. For b1 = 1, b2 = 0, b3 = 5 and length 16003 the root is sqrt(256) = 16, so
// the result is 21. Length 0 leaves just b3, at most 255. Working in double keeps the product from
// overflowing 64 bits.
uint64_t signature_padding_blanks(unsigned b1, unsigned b2, unsigned b3, uint64_t length)
{
    const double weight = 256.0 * (b1 & 0xff) + (b2 & 0xff);
    return static_cast<uint64_t>(std::sqrt(weight * static_cast<double>(length) / 16003.0)) +
           (b3 & 0xff);
}

bool signature_variant_text(const wxString& domain, longnumber& r, longnumber& s,
                            const wxString& hash, const wxString& signed_file, std::string& out)
{
    // Kept as int so that a negative result, meaning no byte was delivered, stays distinct from
    // the values 0 to 255; the three draws are tested together before the conversion to unsigned.
    const int b1 = random_pool.getbyte();
    const int b2 = random_pool.getbyte();
    uint64_t length = 0;
    {
        file_stream f;
        if (!f.open(signed_file) || !f.length(length))
            length = 0; // the signer has read it already; an empty file counts 0 too
    }
    const int b3 = random_pool.getbyte();
    if (b1 < 0 || b2 < 0 || b3 < 0 || !body_text(domain, r, s, hash, out))
        return false;
    // The blanks separate the hash name from the marker, so the reader's hash token ends before
    // it. The reader stops after the hash field and does not interpret the marker or the padding.
    out += "  end_sig:";
    out.append(signature_padding_blanks(unsigned(b1), unsigned(b2), unsigned(b3), length), ' ');
    return true;
}

signature_write write_signature_file(const wxString& path, const std::string& bytes,
                                     bool ask_first)
{
    // lstat does not follow links, so even a symbolic link whose target is gone counts as present
    // and brings up the question. Without ask_first an existing file is replaced with no question.
    const std::string narrow = narrow_file_name(path);
    struct stat st;
    if (ask_first && ::lstat(narrow.c_str(), &st) == 0 &&
        !ask_yes_no(translated("Elliptic Signature is already present\n overwrite(OK) or Cancel?")))
        return signature_write::declined;
    // A signature can always be made again: no wait for the disk.
    if (replace_file(path, bytes, replace_sync::skip) != replace_result::done) {
        newsbox(translated("could not write the signature file\n") + path +
                translated("\nthe old file is kept"));
        return signature_write::failed;
    }
    return signature_write::written;
}

signature_read read_signature_fields(const wxString& path, const signature_widths& widths,
                                     signature_fields& out)
{
    // Cleared before any early return, so a failed read cannot leave fields from an earlier file
    // in out.
    out = signature_fields();
    const std::string narrow = narrow_file_name(path);
    struct stat st;
    // An empty converted name skips stat, which leaves errno stale; the second test for an empty
    // name makes the answer missing in that case. Other stat failures, such as a denied directory,
    // give open_error.
    if (narrow.empty() || ::stat(narrow.c_str(), &st) != 0)
        return errno == ENOENT || narrow.empty() ? signature_read::missing
                                                 : signature_read::open_error;
    // Opened without blocking and checked again on the descriptor: a FIFO or
    // a device must not hang the reader.
    read_refusal why;
    std::FILE* in = open_regular_file(narrow, st, why);
    if (!in)
        return signature_read::open_error;
    const signature_read result = read_signature_stream(in, widths, out);
    // The stream is closed here because read_signature_stream leaves it open for its caller.
    std::fclose(in);
    return result;
}

signature_read read_signature_stream(std::FILE* in, const signature_widths& widths,
                                     signature_fields& out)
{
    out = signature_fields();
    // The chain stops at the first field that fails: if "s:" is absent the result is s_error,
    // domain and r are already filled, and s and hash stay empty.
    signature_read result = signature_read::ok;
    text_scan scan(in);
    if (!scan_field(scan, "Domnam:", widths.domain, out.domain))
        result = signature_read::domain_error;
    else if (!scan_field(scan, "r:", widths.number, out.r))
        result = signature_read::r_error;
    else if (!scan_field(scan, "s:", widths.number, out.s))
        result = signature_read::s_error;
    else if (!scan_field(scan, "Hash:", widths.hash, out.hash))
        result = signature_read::hash_error;
    return result;
}
