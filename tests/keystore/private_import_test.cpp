// Private-key import from ".ciph" and ".prv_o5" exports, written here in
// their layout with the same library calls key making uses.
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/globals.h"
#include "filecipher/lock/lock_file.h"
#include "keystore/globals.h"
#include "keystore/lists/list_records.h"
#include "keystore/private_import.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>

namespace {

// Builds private-key exports in a scratch directory and checks what import_private_export makes of
// them. In both kinds the d value is enciphered under a key and the whole record is then locked
// under the same key. A .ciph file derives that key from the passphrase with the salt and stretch
// settings in its text header; a .prv file takes it straight from the passphrase and shows its
// cipher by its suffix. A successful import stores d under the session key, which the last loop
// proves by deciphering it. The passphrase must be emptied whatever the outcome.
const char* const secret_d = "0123456789abcdef0123456789abcdef0123456789abcdef";

struct export_case {
    std::string file;        // name in the tray
    std::string id, domain;
    std::string d_hex;
    std::string stretch;     // header text
    std::string stretch_dom; // empty: stretch_domain's name
    std::string cipher;
};
// The defaults describe an ordinary export, so a table row spells out only what it varies.
export_case E(const std::string& file, const std::string& id, const std::string& domain,
              const std::string& d_hex = secret_d, const std::string& stretch = "3",
              const std::string& stretch_dom = "", const std::string& cipher = "Tolvas_o5")
{
    return {file, id, domain, d_hex, stretch, stretch_dom, cipher};
}

// Writes the export; returns its path.
wxString write_export(temp_dir& tray, const export_case& e, const wxString& passphrase)
{
    // The length test keeps the start position from wrapping below zero, which would make substr
    // throw.
    const bool ciph = e.file.size() > 5 && e.file.substr(e.file.size() - 5) == ".ciph";
    longnumber key(8);
    longnumber salt(8);
    salt.from_hex("9f8e7d6c5b4a39281706f5e4d3c2b1a0");
    ellipdomain dom;
    if (ciph) {
        const wxString name = e.stretch_dom.empty() ? stretch_domain.name : wxString(e.stretch_dom);
        if (name == stretch_domain.name)
            dom.assign(stretch_domain);
        else
            domain_list.get_by_name(dom, name);
        // Stretched as the header says where that is a count the reader takes.
        const int rounds = e.stretch == "50" ? 50 : 3;
        EXPECT_TRUE(kyprep(key, passphrase, &salt, &dom, rounds, unsigned(login_key_length), false));
    } else {
        key.from_text(passphrase);
    }
    longnumber d(8);
    d.from_hex(e.d_hex);
    // "Rot13" stands for a header naming a cipher the import does not know.
    const std::string body_cipher = e.cipher == "Rot13" ? "Tolvas_o5" : e.cipher;
    // This is the inner layer; lock_file puts the outer one on the whole record with the same key.
    EXPECT_TRUE(d.lonu_encipher(key, body_cipher));
    const std::string record =
        "id: " + e.id + " \nfullnam: Holder_" + e.id + " \ndomnam: " + e.domain + " \nd: " + hex(d) + " \n";
    const std::string body_path = tray.file("body.prv");
    write_bytes(body_path, record);
    EXPECT_TRUE(lock_file(body_path, key, body_cipher, 0));
    // The locked result stands beside the body under the cipher's suffix. It is read and removed
    // so that only the finished export carries it.
    const std::string locked_path = body_path + std::string(algo_suffix(body_cipher).utf8_str());
    const std::string locked = read_bytes(locked_path);
    std::remove(locked_path.c_str());
    std::string bytes = locked;
    if (ciph) {
        const std::string sdom = e.stretch_dom.empty() ? std::string(stretch_domain.name.utf8_str()) : e.stretch_dom;
        // The extra line must be skipped by the header reader, and the locked bytes begin directly
        // after the end mark, with no line break between.
        bytes = "salt: " + hex(salt) + " \nalgo: " + e.cipher + " \nstretch: " + e.stretch + " " + sdom +
                " \nsome other line\nend_header_info::" + locked;
    }
    write_bytes(tray.file(e.file), bytes);
    return tray.file(e.file);
}

} // namespace

TEST(import_private_export, table)
{
    other_domain other;
    // One private and one public ID are taken beforehand, so that rows i and j collide with them.
    key_store s(name_line_canonical("mine", "M"), private_record_canonical("mine", "M", "p256r1", "0a0b"),
                name_line_canonical("yours", "Y"), public_record_canonical("yours", "Y", "p256r1", "01", "02"));
    temp_dir tray;
    const std::string cur8(cur_domain.name.utf8_str());
    const wxString stretch_before = stretch_domain.name;
    // Row o uses this number itself as d, and row n uses 5; both are refused as publicly known.
    longnumber q(cur_domain.q_modul);
    const struct {
        export_case e;
        const char* pass;     // passphrase given to the import
        int result;
        const char* message;
    } cases[] = {
        {E("a.ciph", "a", cur8), "pw", 1, "Private key securely stored"},
        {E("b.ciph", "b", cur8, secret_d, "3", "velmor_768_1"), "pw", 1, "unusual stretcher ellipse"},
        {E("c.ciph", "c", cur8, secret_d, "3", "nowhere"), "pw", 0, "Error: unknown stretch ellipse!"},
        {E("d.prv_x5", "d", cur8, secret_d, "", "", "Tolvas_x5"), "pw", 1, "Private key securely stored"},
        {E("e.prv_o5", "e", cur8), "pw", 1, "Private key securely stored"},
        {E("f.prv_zz", "f", cur8), "pw", 1, "could not determine\nsymmetric algorithm"},
        {E("g.ciph", "g", cur8), "wrong", 0, "could not unlock importfile!"},
        {E("h.prv_o5", "h", cur8), "", 0, "Empty passphrase - aborting"},
        {E("i.prv_o5", "mine", cur8), "pw", 0, "Key ID already in use for private key"},
        {E("j.prv_o5", "yours", cur8), "pw", 0, "Key ID already in use for public key"},
        {E("k.prv_o5", "k", "nowhere"), "pw", 1, "claimed domain is not in store."},
        {E("l.ciph", "l", cur8, secret_d, "-1"), "pw", 0, "error reading stretch"},
        {E("m.ciph", "m", cur8, secret_d, "0x7fffffff"), "pw", 0, "error reading stretch"},
        // Key making writes 50; far above it a header only holds the program.
        {E("q.ciph", "q", cur8, secret_d, "50"), "pw", 1, "Private key securely stored"},
        {E("r.ciph", "r", cur8, secret_d, "801"), "pw", 0, "error reading stretch"},
        {E("s.ciph", "s", cur8, secret_d, "100000"), "pw", 0, "error reading stretch"},
        {E("n.prv_o5", "n", cur8, "05"), "pw", 0, "publicly known"},
        {E("o.prv_o5", "o", cur8, hex(q)), "pw", 0, "publicly known"},
        {E("p.ciph", "p", cur8, secret_d, "3", "", "Rot13"), "pw", 0, "Alert! Unknown Algorithm"},
    };
    // The rows with an unknown key domain or an unknown .prv suffix still succeed and only print a
    // notice, while an unknown stretch domain or header cipher is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e.file);
        // Every export is written under "pw"; the import may be given another.
        const wxString path = write_export(tray, c.e, "pw");
        const std::string export_bytes = read_bytes(path.utf8_string());
        const std::string names_before = s.cipher(key_list::private_names);
        wxString pass = c.pass;
        stdout_capture out;
        EXPECT_EQ(import_private_export(path, pass), c.result);
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        // Checked on refusals too, even when the passphrase was wrong or empty.
        EXPECT_TRUE(pass.empty());
        // The export is left as it was, and nothing is left behind.
        EXPECT_EQ(read_bytes(path.utf8_string()), export_bytes);
        EXPECT_EQ(s.names(), s.four_at_rest());
        if (!c.result) {
            EXPECT_EQ(s.cipher(key_list::private_names), names_before);
        }
        // Row b stretches with another domain, which must not replace the global one.
        EXPECT_EQ(stretch_domain.name, stretch_before);
    }
    // Every imported record reads back, its d under the session key the exported d.
    const std::string names = s.plain(key_list::private_names);
    const std::string keys = s.plain(key_list::private_keys);
    for (const char* id : {"mine", "a", "b", "d", "e", "f", "k"}) {
        EXPECT_NE(names.find(std::string("id: ") + id + "  Name: "), std::string::npos) << id;
        const size_t at = keys.find(std::string("id: ") + id + "  Name: Holder_" + id);
        // This key was there from the start with a different holder and a d of its own, so only
        // its name entry is checked.
        if (std::string(id) == "mine")
            continue;
        ASSERT_NE(at, std::string::npos) << id;
        const size_t d_at = keys.find("\n d: ", at);
        ASSERT_NE(d_at, std::string::npos);
        // The 5 skips the line break, blank, letter, colon and blank of the search text; d then
        // runs up to the next blank.
        const std::string d_text = keys.substr(d_at + 5, keys.find(' ', d_at + 5) - d_at - 5);
        longnumber d(8);
        ASSERT_TRUE(d.from_hex(d_text));
        ASSERT_TRUE(d.lonu_decipher(session_key, "Csqdjv_3_7"));
        EXPECT_EQ(hex(d), secret_d) << id;
    }
}
