/*
 * Writes and reads a public key as five labelled lines of clear text. Both exports turn the
 * point's coordinates into hex and end in write_pell, which checks path and fields, builds the
 * whole text in memory and hands it to replace_file in one call. load_pell goes the other way,
 * keyword by keyword, and gathers the values in locals until the last one has been read. The
 * labels and their order are spelled out both in the writer and in the reader's table, so a change
 * to one needs the same change in the other.
 */
#include "keystore/pell_file.h"

#include "core/files/file_names.h"
#include "core/files/replace_file.h"
#include "core/messages.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/key_fields.h"
#include "keystore/lists/key_lists.h"
#include "keystore/kid_usage.h"

#include <wx/filefn.h>

namespace {

// A path whose 8-bit form passes twice the character limit is refused too:
// the callers hand it on in fixed buffers of that size.
bool path_too_long(const wxString& path, size_t limit)
{
    // With the limit 800 the 8-bit form may have 1602 bytes: a path of 700 characters at three
    // bytes each passes the first test and is refused by the second with 2100.
    return path.length() > limit || narrow_file_name(path).size() > 2 * limit + 2;
}

wxString decoded(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

int malformed(std::FILE* f)
{
    // Takes over the open file and closes it; null means that it was never opened. The 0 lets
    // load_pell return the call directly.
    if (f)
        std::fclose(f);
    throwmsg(translated("malformed key\ncannot load"), 2);
    return 0;
}

int write_pell(const wxString& id, const wxString& name, const wxString& domain, const wxString& ax,
               const wxString& ay, const wxString& path)
{
    if (path.empty())
        return 0; // a cancelled chooser says nothing
    if (path_too_long(path, pell_write_path_limit)) {
        throwmsg(translated("more than 800 byte Filename! Are you nuts?\naborting."), 5);
        return 0;
    }
    // Tested before replace_file runs, so a refused field leaves a file already at path as it was.
    const wxString problem = key_fields_problem(key_field_set::pell_file, id, name, domain, ax, &ay);
    if (!problem.empty()) {
        newsbox(problem);
        return 0;
    }
    std::string t[5];
    strict_utf8(id, t[0]);
    strict_utf8(name, t[1]);
    strict_utf8(domain, t[2]);
    strict_utf8(ax, t[3]);
    strict_utf8(ay, t[4]);
    const std::string bytes = "ID_of_key: " + t[0] + " \n" + "Name_of_Keyholder: " + t[1] + " \n" +
                              "EllipCurve_Domain_Name: " + t[2] + " \n" + "Ax: " + t[3] + " \n" + "Ay: " + t[4] +
                              " \n";
    if (replace_file(path, bytes) != replace_result::done) {
        newsbox(translated("Error!\nCannot open file in selected directory\nPlease check if directory exists!\n"
                           "expected: ") +
                path + translated("\naborting!"));
        return 0;
    }
    throwmsg(translated("Public key exported to \n\n") + path, 5);
    return 1;
}

} // namespace

int load_pell(ell_pubkey& target, const wxString& path)
{
    if (!wxFileExists(path)) {
        newsbox(translated("File not present!"));
        return 0;
    }
    if (path_too_long(path, pell_read_path_limit)) {
        throwmsg(translated("Filename has excessive length\n will not load key!"), 3);
        return 0;
    }
    std::FILE* f = open_regular_file(path);
    if (!f)
        return malformed(nullptr);
    // Each value is cut at its width and ends at a NUL, as the file has
    // always been read: a cut one leaves its rest where the next keyword
    // should be, so the key does not load.
    static const struct {
        const char* keyword;
        size_t width;
    } fields[] = {{"ID_of_key:", 300}, {"Name_of_Keyholder:", 300}, {"EllipCurve_Domain_Name:", 300},
                  {"Ax:", 600}, {"Ay:", 600}};
    text_scan scan(f);
    std::string token;
    wxString texts[3];
    longnumber xy[2] = {longnumber(8), longnumber(8)};
    for (int i = 0; i < 5; ++i) {
        // A holder's name of 301 bytes is cut at 300, and its last byte then stands where
        // "EllipCurve_Domain_Name:" is expected, so the next literal() fails.
        if (!scan.literal(fields[i].keyword) || !scan.token_cut(token, fields[i].width))
            return malformed(f);
        scan.skip_space();
        // Fields 0 to 2 are texts; 3 and 4 become xy[0] (Ax) and xy[1] (Ay).
        if (i < 3) {
            texts[i] = decoded(before_nul(token));
        } else if (!xy[i - 3].from_hex(decoded(before_nul(token)))) {
            // No hex digit: the parser has said so; no key is made of it.
            std::fclose(f);
            return 0;
        }
    }
    std::fclose(f);
    target.id = texts[0];
    target.name = texts[1];
    target.domname = texts[2];
    for (int i = 0; i < 2; ++i) {
        xy[i].setsize(1);
        xy[i].makeroom(4);
    }
    target.a.x.assign(xy[0], 0);
    target.a.y.assign(xy[1], 0);
    return 1;
}

int export_stored_pubkey(const ell_pubkey& key, const wxString& path)
{
    wxString ax, ay;
    // to_hex runs on copies, so the key's own numbers are left as they are.
    longnumber x(key.a.x), y(key.a.y);
    if (!x.to_hex(ax, 0) || !y.to_hex(ay, 0))
        return 0;
    return write_pell(key.id, key.name, key.domname, ax, ay, path);
}

int export_public_part(const ell_pubkey& key, const wxString& path, const wxString* stored_id)
{
    // An ID "my key" is tested and written as "my_key".
    const wxString id = blanks_to_underscores(key.id);
    const wxString problem = text_token_problem(id, limits_of(key_field_set::pell_file).id, "Key-ID");
    if (!problem.empty()) {
        newsbox(problem);
        return 0;
    }
    wxString checked = stored_id ? blanks_to_underscores(*stored_id) : id;
    // True means that the ID is free, that is, no private key has it. With stored_id the lookup
    // uses that ID, while the file still carries the one from key.id.
    if (kid_free_priv(checked, 0)) {
        throwmsg(translated("There is not yet a private key stored locally with this ID!\nExporting public part "
                            "doesn't make sense!\nPlease store private Key first, Aborting!"),
                 5);
        return 0;
    }
    wxString ax, ay;
    longnumber x(key.a.x), y(key.a.y);
    if (!x.to_hex(ax, 0) || !y.to_hex(ay, 0))
        return 0;
    return write_pell(id, blanks_to_underscores(key.name), blanks_to_underscores(key.domname), ax, ay, path);
}
