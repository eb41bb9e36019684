/*
 * Makes and checks a document's MAC file. make_mac hashes the document and enciphers the hash
 * under the key; mac_file_text puts the result into three labelled lines, and write_mac_file
 * stores them. check_mac_file reads the lines back through read_mac_fields, insists on the
 * caller's hash and cipher names, then runs make_mac again and compares the two values. The labels
 * and their order must therefore stay the same in the writer and the reader.
 */
#include "hashing/mac_file.h"

#include "bignum/ct_compare.h"
#include "bignum/longnumber.h"
#include "core/files/regular_files.h"
#include "core/files/replace_file.h"
#include "core/messages.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "hashing/hash_by_name.h"
#include "hashing/proof_hashes.h"

#include <wx/filefn.h>

namespace {

void thrown(const char* text, int seconds)
{
    throwmsg(translated(text), seconds);
}

// One "<keyword>: <value>": white space around the keyword is skipped, the
// value is cut at 4000 bytes and ends at a NUL, as the file has always been
// read.
bool read_value(text_scan& in, const char* keyword, std::string& out)
{
    std::string value;
    if (!in.literal(keyword) || !in.token_cut(value, 4000))
        return false;
    // out is assigned last, so a missing keyword or value leaves it as it was.
    out = before_nul(value);
    return true;
}

} // namespace

// The fields are read in the order mac_file_text writes them. The return code is the position of
// the first one that fails, and those before it are already filled: 2 means mac was read but
// hash_name was not.
int read_mac_fields(std::FILE* in, mac_fields& out)
{
    text_scan scan(in);
    if (!read_value(scan, " MAC:", out.mac))
        return 1;
    if (!read_value(scan, " h_algo:", out.hash_name))
        return 2;
    if (!read_value(scan, " c_algo:", out.cipher_name))
        return 3;
    return 0;
}

bool make_mac(longnumber& result, const wxString& document, const longnumber& key,
              const wxString& hash_name, const wxString& cipher_name)
{
    if (!wxFileExists(document)) {
        thrown("file to be MAC'd does not exist!\n Aborting.", 3);
        return false;
    }
    // A MAC over a hash that does not bind the document carries over to another.
    if (!proof_hash(hash_name)) {
        throwmsg(weak_hash_message(hash_name), 3);
        return false;
    }
    const int length = hash_name == translated("Tolvas_o2") ? 256 : 512;
    if (!get_lonu_hash(result, document, length, hash_name, true, 0)) {
        thrown("Could not calculate hash!\n Aborting.", 3);
        return false;
    }
    // result is enciphered in place. Until this succeeds it may hold the bare hash, so a caller
    // may use result only after true.
    if (!result.lonu_encipher(key, cipher_name)) {
        thrown("Could not lock hash for MAC\n Aborting.", 3);
        return false;
    }
    result.setsize(1);
    return result.makeroom(4);
}

bool mac_file_text(const longnumber& key, const wxString& document, const wxString& hash_name,
                   const wxString& cipher_name, std::string& text)
{
    longnumber mac(8);
    wxString hex;
    // The || stops at the first failure, so no hex is made from a failed MAC.
    if (!make_mac(mac, document, key, hash_name, cipher_name) || !mac.to_hex(hex, 0)) {
        thrown("Error \nCould not make MAC\nAborting", 3);
        return false;
    }
    const wxString wide = "MAC: " + hex + " \nh_algo: " + hash_name + " \nc_algo: " + cipher_name + " \n";
    // UTF-8 matches the FromUTF8 conversions in check_mac_file, so translated names with letters
    // beyond ASCII still compare equal.
    const wxScopedCharBuffer utf8 = wide.utf8_str();
    text.assign(utf8.data(), utf8.length());
    return true;
}

bool write_mac_file(const longnumber& key, const wxString& document, const wxString& hash_name,
                    const wxString& cipher_name)
{
    std::string text;
    if (!mac_file_text(key, document, hash_name, cipher_name, text))
        return false;
    switch (replace_file(document + ".mac", text)) {
    case replace_result::done:
        return true;
    case replace_result::not_opened:
        newsbox(translated("MAC File\nnot opened error"));
        return false;
    case replace_result::not_written:
        newsbox(translated("MAC File\nnot written error"));
        return false;
    }
    return false;
}

bool check_mac_file(const longnumber& key, const wxString& document, wxString& mac_path,
                    const wxString& hash_name, const wxString& cipher_name, bool quiet)
{
    // Returns false whether or not it shows the text, so a refusal is a single return statement.
    // Messages from make_mac do not pass through here and appear even with quiet.
    auto say = [quiet](const char* text) {
        if (!quiet)
            thrown(text, 2);
        return false;
    };
    // mac_path changes for the caller too, and keeps the new path when the check fails later.
    if (mac_path == "default")
        mac_path = document + ".mac";
    if (!wxFileExists(mac_path))
        return say("Mac-File not found.\nchecking for master_key authorization...");
    std::FILE* in = open_regular_file(mac_path);
    if (!in)
        return say("Mac-File not readable.");
    mac_fields fields;
    const int missing = read_mac_fields(in, fields);
    // Closed before the code is examined, so the early returns below do not leak the handle.
    std::fclose(in);
    if (missing == 1)
        return say("Could not read docpath parameter!");
    if (missing == 2)
        return say("Could not read hash name!");
    if (missing == 3)
        return say("Could not read cipher name!");
    // Another hash can turn an unkeyed value into a carried-over MAC.
    if (wxString::FromUTF8(fields.hash_name.c_str()) != hash_name ||
        wxString::FromUTF8(fields.cipher_name.c_str()) != cipher_name)
        return say("Mac-File names another hash or cipher\nthan expected: refused.");

    longnumber stored(8);
    stored.from_hex(wxString::FromUTF8(fields.mac.c_str()));
    longnumber computed(8);
    if (!make_mac(computed, document, key, hash_name, cipher_name))
        return say("could not calculate MAC from file\nAborting.");
    if (!ct_equal(stored, computed))
        return say("Wrong MAC.");
    return true;
}
