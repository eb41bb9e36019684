/*
 * Writes and reads cipher files made of a short text header, a terminator and an enciphered body,
 * with a MAC over the body. One caller-supplied key serves twice: padded it keys the cipher,
 * developed with the header's nonce it keys the MAC. Writing enciphers the body first, computes
 * the MAC from the result, then joins header and body; reading parses the header, compares its
 * names with the cipher the caller expects, checks the MAC and only then deciphers. Both
 * directions must derive their keys through the same two functions, or stored files no longer
 * open.
 */
#include "filecipher/formats/header_cipher_file.h"
#include "bignum/ct_compare.h"
#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/question.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "filecipher/decipher_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/globals.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/formats/splice.h"
#include "filecipher/modes/stream_common.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <wx/filename.h>

namespace {

// Rows without a MAC hash are left out, because this format cannot be written or checked without
// one. The row pointer is used untested, so cipher_row_at must give a row for every index below
// cipher_row_total.
std::vector<cph_row> header_rows()
{
    std::vector<cph_row> out;
    for (int i = 0; i < cipher_row_total; ++i) {
        const cipher_row* c = cipher_row_at(i);
        if (c->cph.mac_hash)
            out.push_back({c->name, c->suffix, c->cph.h, c->cph.r, c->cph.p, c->cph.mac_hash, c});
    }
    return out;
}

const std::vector<cph_row> cph_rows = header_rows();

// L': the key's length without its zero bytes at the top.
int significant_length(const unsigned char* key, int key_length)
{
    // A null key or a negative length counts as an empty key.
    int n = key ? std::max(key_length, 0) : 0;
    while (n > 0 && key[n - 1] == 0)
        --n;
    return n;
}

constexpr size_t path_limit = 1000;

} // namespace

// Compares addresses, not names, so find_cipher must return pointers into the table header_rows
// walked. A cipher that has no MAC hash yields null even if find_cipher knows it. The result
// points into cph_rows and stays valid while the program runs.
const cph_row* cph_row_of(const wxString& name)
{
    const cipher_row* cipher = find_cipher(name);
    for (const cph_row& row : cph_rows)
        if (row.cipher == cipher)
            return &row;
    return nullptr;
}

// Pads the key to its significant length plus 4, but to no less than login_key_length. Zero bytes
// at the top of the caller's key do not count, so the same key passed with a longer, zero-filled
// buffer gives the same cipher key.
bool cph_cipher_key(const unsigned char* key, int key_length, secure_bytes& cipher_key)
{
    const int n = significant_length(key, key_length);
    const size_t total = size_t(std::max(n + 4, login_key_length));
    cipher_key = secure_bytes(total);
    if (cipher_key.size() != total)
        return false;
    if (n > 0)
        std::memcpy(cipher_key.data(), key, size_t(n));
    return true;
}

// Develops a copy of the significant key bytes plus 4 more with the nonce, in place, and moves the
// outcome into mac_key. With 32 significant bytes, 36 are developed; if the topmost comes out
// zero, sig is 35, and for h = 64 the number is sized to max(39, 64) = 64. The caller's key is
// left unchanged, while the nonce is normalized by setsize.
bool cph_mac_key(const unsigned char* key, int key_length, longnumber& nonce, int h, longnumber& mac_key)
{
    const int n = significant_length(key, key_length);
    secure_bytes m(size_t(n + 4));
    if (m.size() != size_t(n + 4))
        return false;
    if (n > 0)
        std::memcpy(m.data(), key, size_t(n));
    nonce.setsize(1);
    if (!co_develop_ln2(m.data(), n + 4, nonce.digits, int(nonce.len), 2, 3, 1))
        return false;
    int sig = n + 4;
    while (sig > 0 && m[size_t(sig - 1)] == 0)
        --sig;
    mac_key.set_secret(true);
    mac_key.clear();
    if (!mac_key.resize(uint32_t(std::max(sig + 4, h)), 0))
        return false;
    mac_key.clear();
    std::memcpy(mac_key.digits, m.data(), size_t(sig));
    mac_key.setsize(1);
    return true;
}

// Reads strictly in the order create_ciph_file writes: algo, MAC with hash and value, nonce. The
// first missing piece decides the result, and the fields after it stay unfilled. A header that
// ends after the algo line is broken, whereas another word in place of the MAC mark gives
// no_mac_line.
cph_read read_cph_header(const std::string& header, cph_header& out)
{
    // Tokens are cut at their width, as the headers have always been read.
    text_scan in(header);
    if (!in.literal("algo: ") || !in.token_cut(out.algo, 400))
        return cph_read::no_algo;
    if (!in.token_cut(out.mac_token, 10))
        return cph_read::broken;
    in.skip_space();
    if (out.mac_token != utf8_of(translated("MAC:")))
        return cph_read::no_mac_line;
    if (!in.token_cut(out.mac_hash, 400))
        return cph_read::no_mac_type;
    if (!in.token_cut(out.mac_value, 2000))
        return cph_read::no_mac_value;
    if (!in.literal(" nonce: ") || !in.token_cut(out.nonce, 2000))
        return cph_read::no_nonce;
    return cph_read::ok;
}

// Returns 0 on success and -1 for every failure. The messages flag silences only some of the
// reports; failures such as an unknown cipher are shown regardless.
int create_ciph_file(const wxString& plain_path, const wxString& target_path, const unsigned char* key,
                     int key_length, const wxString& cipher_name, unsigned char messages)
{
    if (!regular_file_exists(plain_path)) {
        if (messages)
            throwmsg(translated("File does not exist!\n Do nothing."), 4);
        return -1;
    }
    const cph_row* row = cph_row_of(cipher_name);
    if (!row) {
        newsbox(translated("No valid or known algorithm specified! \nAborting."));
        return -1;
    }
    if (plain_path.length() > path_limit) {
        newsbox(translated("filename too long, aborting"));
        return -1;
    }
    const std::string narrow = narrow_file_name(plain_path);
    secure_bytes k;
    if (narrow.empty() || !cph_cipher_key(key, key_length, k))
        return -1;

    // The body gets a name of its own beside the target, never a user's file.
    work_file body;
    if (!body.make(plain_path + translated(row->suffix))) {
        throwmsg(translated("Error! opening prepend-file failed!?!"), 5);
        return -1;
    }
    if (!encipher_file_to(narrow, body.name(), k.data(), int(k.size()), row->p, row->r, row->h, 1,
                          row->cipher, true)) {
        if (messages)
            newsbox(translated("enciphering FAILED!"));
        return -1;
    }
    // The cipher key is done with once the body exists; the MAC key below starts again from the
    // caller's key, not from k.
    k.wipe();
    if (messages)
        throwmsg(translated("enciphered"), 1);

    // A fresh nonce for each file gives each its own MAC key even under the same key. It has to be
    // stored in the header, since the reader cannot derive the MAC key without it.
    longnumber nonce(8);
    nonce.makerandom(48);
    nonce.setsize(1);
    longnumber mac_key(8);
    if (!cph_mac_key(key, key_length, nonce, row->h, mac_key)) {
        throwmsg(translated("error in co_develop_ln2)"), 4);
        return -1;
    }
    const wxString hash = translated(row->mac_hash);
    longnumber mac(8);
    // Offset 0, because the body still stands alone in its work file. The reader passes the offset
    // behind the header instead, so both cover the same bytes.
    if (!header_mac(mac, body.name(), mac_key, row->h, hash, 0)) {
        mac_key.clear();
        return -1;
    }
    mac_key.clear();

    std::string header = "algo: " + utf8_of(cipher_name) + " \n";
    header += "MAC: " + utf8_of(hash) + "  " + utf8_of(hex_of(mac)) + " \n";
    header += "nonce: " + utf8_of(hex_of(nonce)) + " \n";
    // The header file lies in the target's folder under a name of its own.
    work_file head;
    if (!head.make(header_file_base(target_path, wxFileName(secrets_dir).GetFullName()), &header)) {
        throwmsg(translated("Error! opening prepend-file failed!?!"), 5);
        return -1;
    }
    if (!splice_files_term(head.name(), body.name(), target_path, header_terminator(), 0)) {
        throwmsg(translated("Error!\nFailed to create ciph-file from components"), 20);
        return -1;
    }
    if (messages)
        throwmsg(translated("cipher created next to original file!"), 2);
    return 0;
}

// Returns 0 when deciphered, -1 when the file or its header is refused or the MAC key cannot be
// derived, -2 when the integrity check fails and nobody accepts the risk, and -3 when deciphering
// itself fails.
int decipher_ciph_file(const wxString& cipher_path, const wxString& output_path, const unsigned char* key,
                       int key_length, const wxString& cipher_name, unsigned char messages,
                       unsigned char no_question)
{
    if (!regular_file_exists(cipher_path)) {
        if (messages)
            throwmsg(translated("cipher does not exist!\n Do nothing."), 4);
        return -1;
    }
    int64_t offset = 0;
    std::string bytes;
    const header_search found = find_header_end(cipher_path, header_search_limit, offset, bytes);
    if (found == header_search::not_opened) {
        throwmsg(translated("error opening head-file of cipher"), 4);
        return -1;
    }
    if (found != header_search::found) {
        throwmsg(translated("header mark not found!\naborting"), 5);
        return -1;
    }
    cph_header head;
    switch (read_cph_header(bytes, head)) {
    case cph_read::ok:
        break;
    case cph_read::no_algo:
        throwmsg(translated("error reading algo"), 4);
        return -1;
    case cph_read::broken:
        throwmsg(translated("Warning, broken header file!\nAborting."), 2);
        return -1;
    case cph_read::no_mac_line:
        throwmsg(translated("Warning, no integrity check possible"), 2);
        return -1;
    case cph_read::no_mac_type:
        throwmsg(translated("error reading MAC type\n will not decipher."), 4);
        return -1;
    case cph_read::no_mac_value:
        throwmsg(translated("error reading MAC value\n will not decipher."), 2);
        return -1;
    case cph_read::no_nonce:
        throwmsg(translated("error reading nonce value\n will not decipher."), 2);
        return -1;
    }
    const cph_row* row = cph_row_of(cipher_name);
    if (!row) {
        newsbox(translated("No valid or known algorithm specified! \nAborting."));
        return -1;
    }
    // The MAC covers the body only: a header naming another cipher (or hash)
    // than the one written with would pass it and decipher into garbage.
    if (token_text(head.algo) != cipher_name || token_text(head.mac_hash) != translated(row->mac_hash)) {
        newsbox(translated("cipher names another algorithm or MAC\nthan expected: refused."));
        return -1;
    }
    longnumber stored(8), nonce(8);
    // Unreadable hex does not return here; it counts as a failed integrity check below and leads
    // to the same warning and question.
    const bool values_read = stored.from_hex(token_text(head.mac_value)) && nonce.from_hex(token_text(head.nonce));
    stored.setsize(1);
    nonce.setsize(1);

    longnumber mac_key(8);
    if (!cph_mac_key(key, key_length, nonce, row->h, mac_key)) {
        // A MAC under an undeveloped key would check nothing.
        throwmsg(translated("error in co_develop_ln2)"), 4);
        return -1;
    }
    longnumber mac(8);
    const bool computed = header_mac(mac, cipher_path, mac_key, row->h, translated(row->mac_hash),
                                     uint32_t(offset));
    mac_key.clear();
    // The order matters: the comparison is reached only when both header values were read and the
    // MAC was computed, so leftover contents of mac or stored are never taken for a match.
    if (!values_read || !computed || !ct_equal(mac, stored)) {
        if (messages)
            throwmsg(translated("no cipher integrity!"), 1);
        newsbox(translated("severe warning!\ncipher integrity violated!"));
        // Callers that cannot put a question get the refusal at once. After a yes the code goes on
        // to decipher, so a result of 0 also covers a file accepted despite the failed check.
        if (no_question)
            return -2;
        if (!ask_yes_no(translated("Cannot verify Cipher Integrity!!\nOnly click OK if you know how this came "
                                   "about:\nTake the risk and try to decipher anyways?")))
            return -2;
        throwmsg(translated(" Must regard the deciphered info with suspicion!\nTake a deep breath and pray....8-0"),
                 4);
    }
    // Nothing is written to output_path before this point, so each earlier return leaves an
    // existing file there untouched.
    secure_bytes k;
    const std::string narrow_in = narrow_file_name(cipher_path), narrow_out = narrow_file_name(output_path);
    if (!cph_cipher_key(key, key_length, k) || narrow_in.empty() || narrow_out.empty() ||
        !decipher_file(int32_t(offset), narrow_in, narrow_out, k.data(), int(k.size()), row->p, row->r,
                       row->h, 1, row->cipher, true)) {
        newsbox(translated("deciphering FAILED!"));
        return -3;
    }
    if (messages)
        throwmsg(translated("deciphered."), 1);
    return 0;
}
