#include "pkcipher/decipher_driver.h"
#include "core/files/regular_files.h"

#include "core/ask_user.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "ecc/globals.h"
#include "ecc/cap/nada_cap.h"
#include "filecipher/formats/appended.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/formats/splice.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/decipher_block_modes.h"
#include "pkcipher/pk_questions.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The block ciphers read as unlock_file reads them; the others on their own
// road with the elliptic body's (h, r, p).
std::vector<decipher_row> readable_rows()
{
    std::vector<decipher_row> out;
    for (int i = 0; i < cipher_row_total; ++i) {
        const cipher_row* c = cipher_row_at(i);
        if (!c->ell_readable)
            continue;
        if (c->body == cipher_body::block)
            out.push_back({c->name, decipher_way::block, 0, 0, 0, c});
        else
            out.push_back({c->name, decipher_way::own, c->ell.h, c->ell.r, c->ell.p, c});
    }
    return out;
}

const std::vector<decipher_row> rows = readable_rows();

// One decap of the cipher file's head into a snippet of our own (a new
// file, O_EXCL and 0600, beside the cipher file; never "<cipher>decap"
// itself, which may be a user's file), its header read and the snippet
// removed. False when the cap did not come off; header_ok tells whether a
// header came out. note: shown when one did.
bool decap_attempt(decipher_state& s, const wxString& key_text, const ellpoint& own_point, bool legacy,
                   const wxString* note, bool& header_ok)
{
    header_ok = false;
    work_file snippet;
    if (!snippet.make(s.cipher_file + translated("decap")))
        return false;
    int offset = 0;
    if (!decap_file(key_text, s.cipher_file, snippet.name(), ell_end_mark(), own_point, offset, false, true,
                    legacy) ||
        offset < 0)
        return false;
    s.body_offset = uint32_t(offset);
    header_ok = read_header_of(s, snippet.name());
    // Random bytes decap to an "X:" now and then: announced only with a header.
    if (note && header_ok)
        throwmsg(*note, 2);
    const std::string narrow = narrow_file_name(snippet.name());
    if (::unlink(narrow.c_str()) != 0)
        throwmsg(translated("error, could not remove decapped file snippet"), 5);
    return true;
}

// The cap comes off with "intrinsic" (the current key's own point), or with
// the keys the user types; false after "Aborted, Do nothing!".
bool lift_cap(decipher_state& s)
{
    use_key_domain(s);
    ellpoint own(s.work_domain.d0);
    {
        longnumber d(cur_privkey.d);
        d.set_secret(true);
        ellpoint::kmult(own, d, s.work_domain, 0);
        d.clear();
    }
    wxString key_text = intrinsic_cap_word();
    bool legacy = false;
    bool header_ok = false;
    const wxString note = translated("Appears to have intrinsic NADA-Cap :-)");
    if (decap_attempt(s, key_text, own, false, &note, header_ok) && header_ok)
        return true;
    for (;;) {
        // Only "Do Capped crypt" goes on: Abort, the close box and the time-out stop.
        if (ask_cap_key(s.parent, translated("cipher may be NADA-Capped, give NADA-Cap key!"), key_text, legacy) !=
            1) {
            wipe_text(key_text);
            throwmsg(translated("Aborted, Do nothing!"), 3);
            return false;
        }
        if (!decap_attempt(s, key_text, own, legacy, nullptr, header_ok)) {
            throwmsg(translated("attempt failed!\nTry again ?"), 3);
            continue;
        }
        if (header_ok && s.header_kid != cur_privkey.id &&
            ask_yes_no(s.parent, translated("Contradicting IDs 8-O Try retreaving cipher claimed key?")) &&
            !load_private_key(s, s.header_kid))
            throwmsg(translated("Could not locate cipher claimed \nprivate key in repository.\ntrying with last "
                                "mentioned one. Oh Oh!"),
                     4);
        if (!header_ok) {
            throwmsg(translated("attempt failed!\nTry again ?"), 3);
            continue;
        }
        wipe_text(key_text);
        throwmsg(translated("successful decapping!"), 1);
        return true;
    }
}

// The counter modes and stream ciphers: the body from its offset through
// decipher_appended, which names the plain file and leaves nothing behind
// when it fails.
bool own_road(decipher_state& s, const decipher_row& row, bool decapped, bool enforce)
{
    uint32_t offset = s.body_offset;
    if (!decapped) {
        int at = 0;
        if (!seekterm(s.cipher_file, ell_end_mark(), at, 1000)) {
            throwmsg(translated("endmark not found!"), 3);
            return false;
        }
        offset = uint32_t(at);
    }
    check_key_id(s, false);
    check_key_domain(s);
    use_key_domain(s);
    secure_bytes key;
    if (!derive_body_key(s, key)) {
        s.body_key.clear();
        return false;
    }
    wxString restored;
    const bool ok = decipher_appended(offset, s.cipher_file, restored, key.data(), int(key.size()), row.p, row.r,
                                      row.h, 1, row.cipher, true, false);
    key.wipe();
    s.body_key.clear();
    if (!ok) {
        throwmsg(translated("Could not decipher, aborting"), 3);
        return false;
    }
    if (!enforce && is_compound_name(restored)) {
        split_restored_compound(restored, decipher_road::own);
        return true;
    }
    throwmsg(translated("successfully deciphered!\nPlaintext was put into the\ncipherfile's folder."), 4);
    return true;
}

} // namespace

const decipher_row* decipher_row_of(const cipher_row* cipher)
{
    for (const decipher_row& row : rows)
        if (cipher && row.cipher == cipher)
            return &row;
    return nullptr;
}

const decipher_row* decipher_row_of(const wxString& cipher_name)
{
    return decipher_row_of(find_cipher(cipher_name));
}

bool do_decipher(decipher_state& s, const wxString& field_text, bool enforce)
{
    if (!guard(s))
        return false;
    s.cipher_file = absolute_path(field_text);
    if (s.cipher_file.length() > cipher_path_limit) {
        refuse_long_path();
        return false;
    }
    if (!regular_file_exists(s.cipher_file)) {
        throwmsg(translated("file to decipher does not exist!\nDo Nothing."), 3);
        return false;
    }
    bool decapped = false;
    if (!read_header_of(s, s.cipher_file)) {
        if (!lift_cap(s))
            return false;
        decapped = true;
    }
    const decipher_row* row = decipher_row_of(s.header_cipher);
    if (!row) {
        throwmsg(translated("unknown algorithm, aborting!"), 3);
        return false;
    }
    if (row->way == decipher_way::block)
        return decapped ? decipher_decapped(s, s.cipher_file, enforce) : decipher_plain(s, s.cipher_file, enforce);
    return own_road(s, *row, decapped, enforce);
}
