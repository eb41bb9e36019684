/*
 * Reads an exported private key file and, in a second step, stores the key in the private list.
 * Two layers of encryption come off in turn, both with the key made from the passphrase: first the
 * file body, through a temporary file in the secrets folder, then the number d inside the record.
 * The import then checks that the ID is free and the scalar not publicly known, and enciphers d
 * anew under session_key before it is appended. Much of the clearing is done by hand, so a new
 * early return must clear what is live at that point.
 */
#include "keystore/private_import.h"
#include "core/files/file_names.h"
#include "core/files/own_files.h"
#include "core/files/write_all.h"
#include "core/mixing/cipher_rows.h"

#include "core/messages.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/lock/unlock_file.h"
#include "keystore/globals.h"
#include "keystore/lists/key_lists.h"
#include "keystore/kid_usage.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_store.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// An export is a few kilobytes; anything far larger is not one.
constexpr size_t export_size_limit = 1 << 20;

// The private import unlocks the bodies unlock_file deletes after a check,
// and the threaded counter modes; the other stream ciphers it refuses.
bool suffix_of(const wxString& cipher, wxString& suffix)
{
    const cipher_row* row = find_cipher(cipher);
    if (!row || (row->body != cipher_body::block && row->body != cipher_body::counter_threaded))
        return false;
    suffix = translated(row->suffix);
    return true;
}

void wipe_string(std::string& s)
{
    wipe_bytes(s);
}

// The whole file, when it is a regular file within the limit.
bool read_export(const wxString& path, std::string& out)
{
    return read_regular_file(path, export_size_limit, out) == read_refusal::none;
}

// Overwrites the deciphered record before its file goes.
void blank_out(const wxString& path)
{
    const std::string narrow = narrow_file_name(path);
    const int fd = open_own_file(narrow, false);
    if (fd < 0)
        return;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    const std::string zeros(4096, '\0');
    // Zeros go over the length the file has, in blocks: 5000 bytes take one of 4096 and one of
    // 904. A failed seek gives size -1 and skips the loop; a failed write ends it.
    for (off_t done = 0; size > 0 && done < size;) {
        const size_t n = size_t(std::min<off_t>(size - done, off_t(zeros.size())));
        if (!write_all(fd, zeros.data(), n))
            break;
        done += off_t(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// Tokens are cut at their width, as the export has always been read.
bool keyword_token(text_scan& scan, const char* keyword, size_t width, std::string& out)
{
    if (!scan.literal(keyword))
        return false;
    scan.skip_space();
    if (!scan.token_cut(out, width))
        return false;
    // Leaves the scan at the next keyword, where the following literal() expects it.
    scan.skip_space();
    return true;
}

} // namespace

int read_private_export(const wxString& path, wxString& passphrase, private_export_key& out,
                        export_domain_note note)
{
    // Wipes the caller's own passphrase on every way out, failures included, so a second try needs
    // it entered anew.
    struct wiper {
        wxString& text;
        ~wiper() { wipe_text(text); }
    } wipe_pass{passphrase};

    std::string file;
    const bool is_ciph = path.length() >= 5 && path.Right(5) == translated(".ciph");
    if (!read_export(path, file)) {
        wipe_string(file);
        captioned_box(translated("Message"), translated("importfile doesn't exist!\nDo nothing!"));
        return 0;
    }
    wxString cipher = translated("Tolvas_o5");
    std::string body;
    longnumber salt(8);
    int stretch = 0;
    ellipdomain stretch_dom;
    if (is_ciph) {
        // Split at the first marker: the text before it is the header, the bytes after it the
        // enciphered body. The marker itself belongs to neither.
        const std::string marker(translated("end_header_info::").utf8_str());
        const size_t at = file.find(marker);
        if (at == std::string::npos) {
            wipe_string(file);
            throwmsg(translated("Splicing cipher file not successful\nAborting"), 20);
            return 0;
        }
        const std::string head = file.substr(0, at);
        body = file.substr(at + marker.size());
        wipe_string(file);
        text_scan scan(head);
        std::string salt_hex, algo, domain_name;
        if (!keyword_token(scan, "salt:", 400, salt_hex) || !salt.from_hex(token_text(salt_hex))) {
            throwmsg(translated("error reading salt"), 4);
            return 0;
        }
        if (!keyword_token(scan, "algo:", 400, algo)) {
            throwmsg(translated("error reading algo"), 4);
            return 0;
        }
        cipher = token_text(algo);
        // The count comes from the file and goes to kyprep, so a negative or excessive one is
        // refused before a key is made.
        if (!scan.literal("stretch:") || scan.integer(stretch) != text_scan::number_read::value || stretch < 0 ||
            stretch > private_export_stretch_limit) {
            throwmsg(translated("error reading stretch"), 4);
            return 0;
        }
        scan.skip_space();
        if (!scan.token_cut(domain_name, 400)) {
            throwmsg(translated("error reading stretch_ell id"), 4);
            return 0;
        }
        const wxString dom_name = token_text(domain_name);
        if (dom_name == stretch_domain.name) {
            stretch_dom.assign(stretch_domain);
        } else {
            throwmsg(translated("Warning!\n unusual stretcher ellipse."), 3);
            if (domain_list.get_by_name(stretch_dom, dom_name) < 0) {
                throwmsg(translated("Error: unknown stretch ellipse!,\naborting!"), 5);
                wipe_string(body);
                return 0;
            }
        }
    } else {
        // A file without a header is all body. The swap leaves file empty, so no second copy
        // remains to be wiped.
        body.swap(file);
        const wxString tail = path.length() >= 3 ? path.Right(3) : wxString();
        // The ending alone names the cipher: "_x5" switches to Tolvas_x5, "_o5" keeps the preset
        // Tolvas_o5, and anything else keeps it too, with a warning.
        if (tail == translated("_x5")) {
            cipher = translated("Tolvas_x5");
        } else if (tail != translated("_o5")) {
            throwmsg(translated("warning: could not determine\nsymmetric algorithm\nguessing"), 1);
        }
    }
    if (passphrase.empty()) {
        wipe_string(body);
        newsbox(translated("Empty passphrase - aborting"));
        return 0;
    }
    longnumber key(8);
    key.set_secret();
    // With a header the key is derived from passphrase, salt, stretch domain and count; without
    // one there are no such values, and the passphrase text is turned into the key directly.
    if (is_ciph) {
        if (!kyprep(key, passphrase, &salt, &stretch_dom, stretch, unsigned(login_key_length), false)) {
            wipe_string(body);
            throwmsg(translated("Error!\nCould not prepare key\naborting"), 3);
            return 0;
        }
    } else {
        key.from_text(passphrase);
    }
    wxString suffix;
    if (!suffix_of(cipher, suffix)) {
        wipe_string(body);
        key.clear();
        newsbox(translated("Alert! Unknown Algorithm, \nCannot unlock!"));
        return 0;
    }
    // The body and its deciphered record live only in files of our own.
    work_file plain;
    own_new_file locked;
    // unlock_file is given the plaintext's path and the cipher, not the locked file's name, so the
    // body must lie at plain's name plus that cipher's suffix.
    if (!plain.make(key_list_path("import")) ||
        locked.make(narrow_file_name(plain.name() + suffix), body) != 1) {
        wipe_string(body);
        key.clear();
        newsbox(translated("Error! could not make a temporary file in the secrets folder"));
        return 0;
    }
    wipe_string(body);
    // Declared after plain, so destroyed before it: the record is overwritten while plain still
    // holds its file. This also runs when unlocking fails.
    struct record_file_blanker {
        const wxString& path;
        ~record_file_blanker() { blank_out(path); }
    } blank{plain.name()};
    bool unlocked = false;
    {
        // A wrong password fails three steps down: said once, here.
        muted_messages once;
        // The muting ends with this inner block, so the one message below is shown.
        unlocked = unlock_file(plain.name(), key, cipher, 0, 1);
    }
    if (!unlocked) {
        key.clear();
        captioned_box(translated("Message"),
                      translated("could not unlock importfile!\n(wrong password or damaged file)\nDo nothing!"));
        return 0;
    }
    locked.remove();
    std::string record;
    if (!read_export(plain.name(), record)) {
        key.clear();
        newsbox(translated("Error! opening unlocked Importfile failed!?!"));
        return 0;
    }
    text_scan scan(record);
    std::string id, name, domain, d_hex;
    // The order is fixed, and the first field that does not match ends the reading. d is still
    // enciphered here, as up to 2046 hex digits.
    const bool whole = keyword_token(scan, "id:", 400, id) && keyword_token(scan, "fullnam:", 400, name) &&
                       keyword_token(scan, "domnam:", 400, domain) && keyword_token(scan, "d:", 2046, d_hex);
    wipe_string(record);
    if (!whole) {
        wipe_string(d_hex);
        key.clear();
        return 0;
    }
    const wxString domain_name = token_text(domain);
    // Only a message: an unknown domain does not stop the reading, and out gets its name all the
    // same.
    if (domain_name != cur_domain.name && !domain_list.contains(domain_name)) {
        if (note == export_domain_note::key_making)
            newsbox(translated("unknown key domain\ncannot use key\nmust import domain first"));
        else
            throwmsg(translated("warning!\nclaimed domain is not in store."), 5);
    }
    longnumber d(8);
    d.set_secret();
    const bool parsed = d.from_hex(token_text(d_hex));
    wipe_string(d_hex);
    if (!parsed) {
        key.clear();
        newsbox(translated("hexnumber conversion error\n aborting"));
        return 0;
    }
    // The second layer: d is enciphered under the same key and cipher as the body. The key has no
    // use after this and is cleared before the result is looked at.
    const bool clear = d.lonu_decipher(key, cipher);
    key.clear();
    if (!clear) {
        d.clear();
        newsbox(translated("lonu unlocking error\n aborting"));
        return 0;
    }
    d.setsize(1);
    d.makeroom(4);
    // out is written only from here on, so a failed read leaves it as it was.
    out.id = token_text(id);
    out.name = token_text(name);
    out.domain = domain_name;
    out.d.assign(d, 0);
    out.d.setsize(1);
    d.clear();
    return 1;
}

int import_private_export(const wxString& path, wxString& passphrase)
{
    private_export_key key;
    if (!read_private_export(path, passphrase, key))
        return 0;
    wxString id = key.id;
    if (!kid_free_priv(id, 0)) {
        newsbox(key.id + translated("\nKey ID already in use for private key\ncannot import!\nyou must first remove "
                                    "conflicting key!"));
        return 0;
    }
    // Set again from key.id, so the second lookup does not depend on what the first did with its
    // argument.
    id = key.id;
    if (!kid_free_pub(id, 0)) {
        newsbox(key.id + translated("\nKey ID already in use for public key\nwill not import for data sanity!\nyou "
                                    "must first remove/re-ID conflicting public key!"));
        return 0;
    }
    // A scalar everyone knows (or 0 mod q) would be stored as a secret key.
    ellipdomain dom;
    // The comma expression copies cur_domain and yields true. When the domain is found in neither
    // place, only the test without q_modul is made.
    const bool known_domain = key.domain == cur_domain.name ? (dom.assign(cur_domain), true)
                                                             : domain_list.get_by_name(dom, key.domain) >= 0;
    if (is_publicly_known_scalar(key.d) || (known_domain && is_publicly_known_scalar(key.d, dom.q_modul))) {
        newsbox(key.id + translated("\nThis private key is publicly known\ncannot import!"));
        return 0;
    }
    longnumber hidden(key.d);
    // Key and cipher name must match those with which privkey_from_record deciphers d on loading.
    if (!hidden.lonu_encipher(session_key, translated("Csqdjv_3_7"))) {
        hidden.clear();
        newsbox(translated("lonu unlocking error\n aborting"));
        return 0;
    }
    wxString hidden_hex;
    hidden.setsize(1);
    hidden.to_hex(hidden_hex, 0);
    hidden.clear();
    const bool stored = append_private_key(key.id, key.name, key.domain, hidden_hex);
    // Wiped whether or not the append worked; a failed one returns 0 with no further message from
    // here.
    wipe_text(hidden_hex);
    if (!stored)
        return 0;
    newsbox(translated("Private key securely stored\n in internal storage"));
    return 1;
}
