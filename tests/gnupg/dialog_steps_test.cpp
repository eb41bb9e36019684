// The GnuPG dialogs' decisions as plain functions: proposals, refusals and
// the key fields, without a display and (mostly) without GnuPG.
#include "gnupg/globals.h"
#include "gnupg/gpg_doc_steps.h"
#include "gnupg/gpg_key_steps.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(dialog_steps, plaintext_proposal_removes_only_known_cipher_suffixes)
{
    const struct {
        const char* cipher;
        const char* plain;
    } cases[] = {
        {"/d/report.txt.gpg", "/d/report.txt"}, {"/d/report.txt.asc", "/d/report.txt"},
        {"/d/report.txt.pgp", "/d/report.txt"}, {"/d/report.txt", ""},
        {"/d/archive.tar", ""},                  {"/d/x.GPG", ""},
        {".gpg", ""},                            {"", ""},
        {"/d/a.gpg.asc", "/d/a.gpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gpg_plain_proposal(c.cipher), c.plain) << c.cipher;
}

TEST(dialog_steps, export_proposal_keeps_user_ids_out_of_the_path)
{
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"DEADBEEF   RSA 2048   Alice Test <alice@example.org>",
         "DEADBEEF___RSA_2048___Alice_Test_<alice@example.org>.asc"},
        {"DEADBEEF   RSA 2048   ../../.ssh/authorized_keys", "DEADBEEF___RSA_2048___.._.._.ssh_authorized_keys.asc"},
        {"DEADBEEF   RSA 2048   a\nb\tc\x7f" "d", "DEADBEEF___RSA_2048___a_b_c_d.asc"},
    };
    for (const auto& c : cases) {
        wxString name = gpg_export_proposal(c.line);
        EXPECT_EQ(name, c.name);
        EXPECT_FALSE(name.Contains("/"));
    }
}

TEST(dialog_steps, key_fields_stay_empty_outside_the_listing)
{
    wxArrayString ids, lines;
    ids.Add("AAAAAAAAAAAAAAAA");
    ids.Add("BBBBBBBBBBBBBBBB");
    lines.Add("line a");
    lines.Add("line b");
    wxString id, line;
    gpg_key_fields(ids, lines, 1, id, line);
    EXPECT_EQ(id, "BBBBBBBBBBBBBBBB");
    EXPECT_EQ(line, "line b");
    for (int index : {2, 7, -1}) {
        gpg_key_fields(ids, lines, index, id, line);
        EXPECT_TRUE(id.empty()) << index;
        EXPECT_TRUE(line.empty()) << index;
    }
}

TEST(dialog_steps, taking_a_row_publishes_it_and_an_outside_row_keeps_the_selection)
{
    pub_keyids.Clear();
    pub_keyids.Add("AAAAAAAAAAAAAAAA");
    pub_keyids.Add("BBBBBBBBBBBBBBBB");
    sel_pub_index = 0;
    sel_pub_keyid = "AAAAAAAAAAAAAAAA";
    EXPECT_TRUE(gpg_take_row(gpg_side::pub, 1));
    EXPECT_EQ(sel_pub_index, 1);
    EXPECT_EQ(sel_pub_keyid, "BBBBBBBBBBBBBBBB");
    EXPECT_FALSE(gpg_take_row(gpg_side::pub, 2));
    EXPECT_FALSE(gpg_take_row(gpg_side::pub, -1));
    EXPECT_EQ(sel_pub_index, 1);
    EXPECT_EQ(sel_pub_keyid, "BBBBBBBBBBBBBBBB");
    pub_keyids.Clear();
}

TEST(dialog_steps, paste_lines_count_line_breaks_plus_one)
{
    EXPECT_EQ(gpg_paste_line_count(""), 1);
    EXPECT_EQ(gpg_paste_line_count("a"), 1);
    EXPECT_EQ(gpg_paste_line_count("a\nb"), 2);
    EXPECT_EQ(gpg_paste_line_count("a\nb\n"), 3);
    // 2,001 lines are refused before anything runs.
    wxString text;
    for (int i = 0; i < 2000; ++i)
        text += "x\n";
    gpg_note note;
    EXPECT_FALSE(gpg_import_pasted(text, note));
    EXPECT_EQ(note.text, "are you nuts!\nmore than 2000 lines!!!\naborting");
    EXPECT_EQ(note.seconds, 5);
}

TEST(dialog_steps, key_request_from_the_dialogs_choices)
{
    gpg_key_request r = gpg_key_request_from("N", "", "e@x", 0, 2, 5, "p");
    EXPECT_EQ(r.algo, "RSA");
    EXPECT_EQ(r.length, "3072");
    EXPECT_EQ(r.expiry, "5y");
    r = gpg_key_request_from("N", "", "e@x", 1, 0, 20, "p");
    EXPECT_EQ(r.algo, "DSA");
    EXPECT_EQ(r.length, "1024");
    EXPECT_EQ(r.expiry, "20y");
    EXPECT_EQ(gpg_key_request_from("N", "", "e", -1, -1, 1, "p").length, "2048");
    EXPECT_EQ(gpg_key_request_from("N", "", "e", -1, 3, 1, "p").algo, "RSA");
    EXPECT_EQ(gpg_key_request_from("N", "", "e", -1, 3, 1, "p").length, "4096");

    const struct {
        const char *name, *comment, *email, *pass;
        bool refused;
    } cases[] = {
        {"Dora", "", "d@x", "pw", false},          {"Dora\nPassphrase: x", "", "d@x", "pw", true},
        {"Dora", "c\r", "d@x", "pw", true},         {"Dora", "", "d@x\t", "pw", true},
        {"Dora", "", "d@x", "", true},             {"Dora Ünïcode", "ok comment", "d@x", "pw", false},
    };
    for (const auto& c : cases) {
        gpg_key_request k = gpg_key_request_from(wxString::FromUTF8(c.name), c.comment, c.email, 0, 0, 1, c.pass);
        EXPECT_EQ(!gpg_key_request_refusal(k).text.empty(), c.refused) << c.name << "|" << c.comment;
    }
}

TEST(dialog_steps, document_choices_and_refusals)
{
    temp_dir dir;
    std::string doc = dir.file("doc.txt");
    write_bytes(doc, "text");
    gpg_sign_choice s = gpg_sign_choose(doc);
    EXPECT_TRUE(s.taken);
    EXPECT_EQ(s.signature, doc + ".sig");
    EXPECT_EQ(s.folder, dir.path());
    EXPECT_FALSE(gpg_sign_choose("").taken);
    EXPECT_EQ(gpg_sign_choose(dir.file("none")).note.text, "file to gnupg-sign does not exist!\nDo Nothing.");
    EXPECT_EQ(gpg_sign_document("AAAAAAAAAAAAAAAA", dir.file("none")).note.text,
              "file to sign does not exist!\nDo Nothing.");
    EXPECT_EQ(gpg_sign_document("", doc).note.text, "No key selected!");

    for (const char* name : {"a.sig", "a.ecsg", "a.ects", ".sig"})
        EXPECT_TRUE(gpg_unusual_document(name)) << name;
    for (const char* name : {"a.SIG", "a.ECSG", "a.Ects", "a.asc", "sig"})
        EXPECT_FALSE(gpg_unusual_document(name)) << name;

    gpg_note note;
    EXPECT_TRUE(gpg_signature_beside(doc, note).empty());
    EXPECT_EQ(note.seconds, 10);
    write_bytes(doc + ".asc", "a");
    EXPECT_EQ(gpg_signature_beside(doc, note), doc + ".asc");
    EXPECT_EQ(note.seconds, 3);
    write_bytes(doc + ".sig", "s");
    EXPECT_EQ(gpg_signature_beside(doc, note), doc + ".sig");
    EXPECT_TRUE(note.text.empty());
    EXPECT_EQ(gpg_verify_document("", doc, doc + ".sig").note.text, "No key selected!");
    EXPECT_EQ(gpg_verify_document("AAAAAAAAAAAAAAAA", doc, dir.file("none")).note.text,
              "signature file does not exist!\nDo Nothing.");

    gpg_encipher_choice e = gpg_encipher_choose(doc);
    EXPECT_EQ(e.cipher, doc + ".gpg");
    EXPECT_TRUE(e.note.text.empty());
    write_bytes(doc + ".gpg", "old cipher");
    e = gpg_encipher_choose(doc);
    EXPECT_TRUE(e.taken);
    EXPECT_TRUE(e.note.text.StartsWith("Cipher already exists"));
    const struct {
        std::string document, cipher;
        const char* says;
    } refused[] = {
        {dir.file("none"), doc + ".gpg", "file to GnuPG-encipher does not exist!\nDo Nothing."},
        {doc, "", "No name for the cipher!\nDo Nothing."},
        {doc, doc, "The cipher would replace the document!\nDo Nothing."},
        {doc, doc + ".gpg", "Cipher already exists\nPlease change cipher name before enciphering!"},
        {doc, dir.path(), "Cipher already exists\nPlease change cipher name before enciphering!"},
        {doc, doc + ".new", "No key selected!"},
    };
    for (const auto& r : refused) {
        gpg_encipher_result out = gpg_encipher_document("", r.document, r.cipher);
        EXPECT_FALSE(out.ran);
        EXPECT_EQ(out.note.text, r.says) << r.cipher;
    }
    EXPECT_EQ(read_bytes(doc + ".gpg"), "old cipher");
}

TEST(dialog_steps, decipher_checks_names_before_anything_runs)
{
    temp_dir dir;
    std::string cipher = dir.file("c.gpg"), plain = dir.file("c");
    write_bytes(cipher, "cipher");
    ASSERT_EQ(link(cipher.c_str(), dir.file("hard").c_str()), 0);
    bool replaces = true;
    const struct {
        std::string cipher, plain;
        const char* says;
    } refused[] = {
        {dir.file("none.gpg"), plain, "file to encipher does not exist!\nDo Nothing."},
        {cipher, "", "No name for the plaintext!\nDo Nothing."},
        {cipher, cipher, "The plaintext would replace the cipher!\nDo Nothing."},
        {cipher, dir.file("hard"), "The plaintext would replace the cipher!\nDo Nothing."},
        {cipher, dir.path() + "/./c.gpg", "The plaintext would replace the cipher!\nDo Nothing."},
    };
    for (const auto& r : refused)
        EXPECT_EQ(gpg_decipher_check(r.cipher, r.plain, replaces).text, r.says) << r.plain;
    EXPECT_TRUE(gpg_decipher_check(cipher, plain, replaces).text.empty());
    EXPECT_FALSE(replaces);
    write_bytes(plain, "earlier");
    EXPECT_TRUE(gpg_decipher_check(cipher, plain, replaces).text.empty());
    EXPECT_TRUE(replaces);

    gpg_decipher_choice c = gpg_decipher_choose(cipher);
    EXPECT_EQ(c.plain, plain);
    EXPECT_EQ(c.folder, dir.path());
    c = gpg_decipher_choose(dir.file("hard"));
    EXPECT_TRUE(c.taken);
    EXPECT_TRUE(c.plain.empty());
    EXPECT_EQ(gpg_decipher_choose("").note.text, "file to decipher does not exist!\nDo Nothing.");
}
