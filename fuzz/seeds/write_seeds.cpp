// Writes the seed corpus of the fuzz targets: for each target a few small,
// valid inputs made by the program's own writers, laid out as the target
// reads them (selector bytes in front where the target takes any).
//   write_fuzz_seeds CORPUS_DIR       (fuzz/corpus in the source tree)
// Each target's seeds go to CORPUS_DIR/<target>/; files already there stay.
#include "app/settings_file.h"
#include "core/ask_user.h"
#include "filecipher/globals.h"
#include "hashing/globals.h"
#include "session/globals.h"
#include "bignum/longnumber.h"
#include "ecc/keys/current_objects.h"
#include "ecc/domains/domain_files.h"
#include "ecc/domains/domain_list_file.h"
#include "ecc/domains/domainlist.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/formats/ciph_file.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/encipher_file.h"
#include "filecipher/modes/threefish_file.h"
#include "hashing/mac_file.h"
#include "keymaking/secret_export.h"
#include "keystore/lists/list_records.h"
#include "keystore/pell_file.h"
#include "pkcipher/cipher_formats.h"
#include "session/passphrase_files.h"
#include "signing/sign_file.h"
#include "signing/stamp_text.h"
#include "signing/timestamp_file.h"
#include "../fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/init.h>

namespace {

std::string corpus, scratch;
int written = 0;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One seed: prefix (the target's selector bytes), then the bytes.
void seed(const char* target, const char* name, const std::string& bytes, const std::string& prefix = "")
{
    if (bytes.empty()) {
        std::fprintf(stderr, "write_fuzz_seeds: %s/%s: the writer gave nothing\n", target, name);
        std::exit(1);
    }
    const std::string dir = corpus + "/" + target;
    ::mkdir(dir.c_str(), 0755);
    put(dir + "/" + name, prefix + bytes);
    ++written;
}

// A scratch file's bytes, the file then removed.
std::string take(const std::string& path)
{
    std::string bytes = read_file(path);
    std::remove(path.c_str());
    return bytes;
}

std::string scratch_file(const std::string& name, const std::string& bytes)
{
    const std::string path = scratch + "/" + name;
    put(path, bytes);
    return path;
}

wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

std::string hex(longnumber& n)
{
    wxString out;
    n.to_hex(out, 0);
    return out.utf8_string();
}

// The targets' own keys and texts, so that a seed reaches past the MAC and
// signature checks where the target's fixture allows it.
const unsigned char block_key[] = "block body fuzzing key";
const unsigned char stream_key[] = "fuzz key";

void keys_and_domains()
{
    ellipdomain d253;
    d253.set_stretchdom_253();
    key_tray_dir = wx(scratch) + "/";
    if (write_domfile(d253) == 1)
        seed("fuzz_domfile", "stretchdom_253", take(scratch + "/" + d253.name.utf8_string() + ".ell"));
    if (write_domfile(cur_domain) == 1)
        seed("fuzz_domfile", "current", take(scratch + "/" + cur_domain.name.utf8_string() + ".ell"));

    domainlist list;
    list.add(&d253, false);
    list.add(&cur_domain, false);
    const std::string els = scratch + "/list.els";
    if (write_list(list, wx(els)) == 1)
        seed("fuzz_domain_list", "two_domains", take(els));

    longnumber d(8);
    d.from_hex("1f2e3d4c5b6a798897a6b5c4d3e2f1");
    ell_privkey priv(d, cur_domain, "fuzz_key", "Fuzz");
    ell_pubkey pub(priv.a, cur_domain.name, "fuzz_key", "Fuzz");
    const std::string pell = scratch + "/k.pell";
    if (export_stored_pubkey(pub, wx(pell)))
        seed("fuzz_load_pell", "key", take(pell));

    // Key lists in their canonical forms; the first ID is "k", the one the target looks for.
    const std::string ax = hex(pub.a.x), ay = hex(pub.a.y);
    seed("fuzz_key_list_readers", "names", name_line_canonical("k", "Fuzz") + name_line_canonical("k2", "Other"));
    seed("fuzz_key_list_readers", "public",
         public_record_canonical("k", "Fuzz", cur_domain.name.utf8_string(), ax, ay) +
             public_record_canonical("k2", "Other", "stretchdom_253", ay, ax));
    seed("fuzz_key_list_readers", "private",
         private_record_canonical("k", "Fuzz", cur_domain.name.utf8_string(), hex(d)) +
             private_name_append("k2", "Other") + private_record_append("k2", "Other", "stretchdom_253", hex(d)));

    // The private key list under the target's old key.
    longnumber old_key(8);
    old_key.from_hex("0123456789abcdef0123456789abcdef");
    longnumber hidden(8);
    hidden.assign(d, 0);
    if (hidden.lonu_encipher(old_key, "Csqdjv_3_7"))
        seed("fuzz_private_key_list", "one_key",
             " id: fuzz_key Name: Fuzz DomainName: " + cur_domain.name.utf8_string() + " d: " + hex(hidden) + " \n");

    // The private export under the target's passphrase, as ".ciph" (first byte odd).
    key_form form;
    form.id = "fuzz_key";
    form.name = "Fuzz";
    form.secret = "1f2e3d4c5b6a798897a6b5c4d3e2f1";
    form.domain = cur_domain.name;
    const std::string target = scratch + "/export";
    {
        // The export asks for its password and its file.
        struct export_answers : asker_layer {
            wxString target;
            std::vector<wxString> choose_files(wxWindow*, const file_question&) override { return {target}; }
            bool passphrase(wxWindow*, const wxString&, const wxString&, wxString& answer) override
            {
                answer = "fuzz words";
                return true;
            }
            ~export_answers() override { install_user_asker(below_); }
        } answers;
        answers.target = wx(target);
        answers.install_on_top();
        if (export_secret(form, cur_domain, priv, 1) == 1)
            seed("fuzz_private_export", "ciph", take(target + ".ciph"), "\x01");
    }

    // A signature file, and a timestamp of the target's stamped file with its key.
    const std::string doc = scratch_file("report.txt", "a stamped report");
    wxString word = "seed";
    if (sign_files({wx(doc)}, cur_domain, priv, "sha4", true, &word).failed == 0)
        seed("fuzz_maintainer_signature", "signature", take(doc + ".ecsg"));
    stamp_fields fields;
    fields.stamped_path = wx(doc);
    fields.client = "client";
    fields.holder = "Fuzz";
    fields.key_id = "fuzz_key";
    fields.comment = "seed";
    stamp_request request;
    request.stamped = wx(doc);
    request.timestamp_file = wx(doc + ".ects");
    request.stamp_text = build_stamp_text(fields, 1700000000);
    request.hash_name = stamp_hash_name(0);
    if (make_timestamp(request, priv) == stamp_outcome::made)
        seed("fuzz_timestamp", "stamp", take(doc + ".ects"));

    // The elliptic header and metainfo block, and a compound.
    ell_header h;
    h.key_id = "fuzz_key";
    h.domain_name = cur_domain.name;
    h.cipher_name = "Tolvas_l";
    ellpoint b;
    b.assign(priv.a);
    set_header_point(h, b);
    const std::string header = ell_header_bytes(ell_header_text(h));
    unsigned char lead[metainfo_lead_length];
    fill_metainfo_lead(lead, [] { return (unsigned char)'a'; });
    const std::string meta = metainfo_block(lead, metainfo_name_token("/f/doc.txt"), 5);
    seed("fuzz_pkcipher_readers", "header", header);
    seed("fuzz_pkcipher_readers", "metainfo", meta + "the document");
    const std::string sig = compound_signature_block(cur_domain.name, "1a2b", "3c4d", "sha4", 3);
    seed("fuzz_pkcipher_readers", "compound", sig + "split_here:the document");
    seed("fuzz_cipher_header", "plain_header", header + "body", "\x01");
    seed("fuzz_metainfo_name", "block", meta + "the document", "\x01");
    seed("fuzz_appended_names", "named", meta + "the document", std::string(1, char(0x80 | 7)));
}

void cipher_files()
{
    // Block bodies under the target's key, whole (bit 3 of the first byte), with
    // and without chaining (bit 2); the low bits pick the cipher case.
    const std::string plain = scratch_file("plain", "a block body seed, somewhat longer than one block of the widest cipher here");
    const struct { const char* name; int h; int pick; } blocks[] = {
        {"Csqdjv_3_7", 26, 0}, {"Tolvas_l", 26, 1}, {"aes", 16, 2}, {"Tolvas_lc", 32, 3}};
    for (const auto& c : blocks) {
        for (int cbc = 0; cbc < 2; ++cbc) {
            const std::string out = scratch + "/block";
            if (encipher_file_to(plain, wx(out), block_key, sizeof block_key - 1, 4, 2, c.h, cbc, c.name, false))
                seed("fuzz_block_body", (std::string(c.name) + (cbc ? "_cbc" : "")).c_str(), take(out),
                     std::string(1, char(c.pick | 8 | cbc << 2)));
        }
    }
    seed("fuzz_block_body", "first_block", "si3:1234 the plain first block", std::string(1, '\0'));

    // Stream bodies: first byte the reader, offset 0, e = 2 (bit 0 of the fourth).
    const std::string out = scratch + "/stream";
    const int k = sizeof stream_key - 1;
    if (encipher_file_cntmode_to(wx(plain), wx(out), stream_key, k, 1, 16, 2, "G_wrb_8y", false))
        seed("fuzz_stream_body", "G_wrb_8y", take(out), std::string("\0\0\0\1\0", 5));
    if (encipher_file_cntmode_to(wx(plain), wx(out), stream_key, k, 1, 2, 2, "flight", false))
        seed("fuzz_stream_body", "flight", take(out), std::string("\1\0\0\1\0", 5));
    if (threefish_encipher_file_to(wx(plain), wx(out), stream_key, k, 0, 128, 2, "threefish", false))
        seed("fuzz_stream_body", "threefish", take(out), std::string("\3\0\0\1\0", 5));
    if (encipher_tolvafishfish_to(wx(plain), wx(out), stream_key, k, 1, 512, 2, "chimera", false))
        seed("fuzz_stream_body", "chimera", take(out), std::string("\4\0\0\1\0", 5));

    // Salted cipher files, stretch 1 so that the target's passphrase reader runs.
    for (int row : {0, 12}) {
        ciph_encipher_request r;
        r.path = wx(plain);
        r.passphrase = "fuzz";
        r.salt_hex = "0123456789abcdef";
        r.stretch = 1;
        r.row = row;
        r.camouflage = row != 0;
        if (ciph_encipher(r) == ciph_outcome::written)
            seed("fuzz_header_readers", ("ciph_row" + std::to_string(row)).c_str(), take(plain + "_ciph"));
    }

    // A MAC file of the target's document under its key.
    const std::string doc = scratch_file("doc", "a small guarded document");
    longnumber key(8);
    key.setint(0x5eed1234);
    std::string mac;
    if (mac_file_text(key, wx(doc), "sha4", "Uqvjhc_j8", mac))
        seed("fuzz_mac_file", "sha4", mac);
}

void texts()
{
    longnumber n(8);
    n.from_hex("1f2e3d4c5b6a798897a6b5c4d3e2f1");
    seed("fuzz_longnumber", "hex", "1f2e3d4c5b6a798897a6b5c4d3e2f1");
    const std::string lonu = scratch + "/n.lonu";
    if (n.save_lonufil(wx(lonu)))
        seed("fuzz_longnumber", "lonufil", take(lonu));
    docpath = "/home/user/documents";
    cryptpath = "/home/user/cipher";
    default_pubkey_name = "fuzz_key";
    default_privkey_name = "fuzz_key";
    default_cipher_index = 2;
    default_hash_index = 1;
    seed("fuzz_settings", "settings", settings_text());
    // The text reader: a selector byte (a pattern, or 14 for a number), then the text.
    seed("fuzz_text_scan", "name_line", name_line_canonical("alice", "Alice_Smith"), std::string(1, '\0'));
    seed("fuzz_text_scan", "public_record",
         public_record_canonical("k1", "Alice", "curve_1", "1f2e3d", "4c5b6a"), std::string(1, '\2'));
    seed("fuzz_text_scan", "salt", salt_file_text("0a0b0c", 7), std::string(1, '\12'));
    seed("fuzz_text_scan", "number", " 0x1f \n", std::string(1, '\16'));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    wxInitializer toolkit;
    quiet_messages();
    corpus = argv[1];
    ::mkdir(corpus.c_str(), 0755);
    char tmpl[] = "/tmp/quorvant-seeds-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    scratch = tmpl;
    secrets_dir = wx(scratch);
    stretch_domain.set_stretchdom_253();
    keys_and_domains();
    cipher_files();
    texts();
    std::printf("write_fuzz_seeds: %d seeds in %s\n", written, corpus.c_str());
    return 0;
}
