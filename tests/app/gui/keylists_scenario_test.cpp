// The key lists tried as a new user would, through the main menu: after the
// first run, "Edit Privkey List" shows its key pair and imports a ".ciph"
// export; "Load/Save_public" imports a ".pell" and saves it; "Edit Pubkey
// List" moves it to the top, exports it into the key tray and deletes it.
#include "core/files/temporary_files.h"
#include "ecc/keys/current_objects.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/globals.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/plaintext_lock.h"
#include "filecipher/lock/unlock_file.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "keystore/globals.h"
#include "keystore/load_by_id.h"
#include "session/session_state.h"
#include "tests/app/gui/walk_driver.h"

#include <cstdio>

namespace {

const char* const export_pass = "export pass phrase";
const char* const imported_id = "imp-7";
const char* const pell_id = "bob-3";
const char* const lists[4] = {"ell_knamfile.knf", "ell_Keyfile.kyf", "e_ell_knamfile.knf", "e_ell_Keyfile.kyf"};

std::string hex_of(longnumber v)
{
    wxString out;
    v.setsize(1);
    v.to_hex(out, 0);
    return out.utf8_string();
}

// A ".ciph" export in the layout key making writes, made with the same
// library calls: the record locked under a key stretched from the passphrase
// on the session's stretch domain, behind the salt/algo/stretch header.
void write_ciph_export(const std::string& path)
{
    longnumber key(8), salt(8);
    salt.from_hex("9f8e7d6c5b4a39281706f5e4d3c2b1a0");
    ellipdomain dom;
    dom.assign(stretch_domain);
    kyprep(key, export_pass, &salt, &dom, 3, unsigned(login_key_length), false);
    longnumber d(8);
    d.from_hex("0123456789abcdef0123456789abcdef0123456789abcdef");
    d.lonu_encipher(key, "Tolvas_o5");
    const std::string record = std::string("id: ") + imported_id + " \nfullnam: Imported_Holder \ndomnam: " +
                               cur_domain.name.utf8_string() + " \nd: " + hex_of(d) + " \n";
    const std::string body = path + ".body";
    write_bytes(body, record);
    lock_file(body, key, "Tolvas_o5", 0);
    const std::string locked = body + algo_suffix("Tolvas_o5").utf8_string();
    const std::string bytes = "salt: " + hex_of(salt) + " \nalgo: Tolvas_o5 \nstretch: 3 " +
                              stretch_domain.name.utf8_string() + " \nend_header_info::" + read_bytes(locked);
    std::remove(locked.c_str());
    write_bytes(path, bytes);
}

// A ".pell" of a point on "p256r1" (the public half of a key held elsewhere).
std::string pell_text()
{
    ellipdomain dom;
    domain_list.get_by_name(dom, "p256r1");
    ellpoint a = dom.d0;
    longnumber k(8);
    k.from_hex("5eed5eed5eed5eed5eed5eed5eed5eed");
    ellpoint::kmult(a, k, dom, 0);
    return std::string("ID_of_key: ") + pell_id + " \nName_of_Keyholder: Bob_Other \nEllipCurve_Domain_Name: p256r1 \nAx: " +
           hex_of(a.x) + " \nAy: " + hex_of(a.y) + " \n";
}

// A list deciphered from a copy under the session key ("" when it does not).
std::string read_locked_list(int i)
{
    temp_dir scratch;
    const std::string folder = secrets_dir.utf8_string();
    const std::string locked = std::string(lists[i]) + (i == 3 ? "_cph" : "_c3");
    if (!file_exists(folder + "/" + locked))
        return "";
    write_bytes(scratch.file(locked), read_bytes(folder + "/" + locked));
    const wxString plain = wxString::FromUTF8(scratch.file(lists[i]).c_str());
    longnumber k(session_key);
    stdout_capture quiet;
    const bool ok = i == 3 ? unlock_plaintext(plain, k, "G_wrb_8y", 0, 1, 1) : unlock_file(plain, k, "Csqdjv_3_7", 0, 1);
    return ok ? read_bytes(scratch.file(lists[i])) : "";
}

int row_with(wxListBox* list, const std::string& text)
{
    if (list)
        for (unsigned i = 0; i < list->GetCount(); ++i)
            if (list->GetString(i).utf8_string().find(text) != std::string::npos)
                return int(i);
    return -1;
}

// ---- the child ----

struct keylists_user {
    int privs = 0, publics = 0, load_save = 0;
    std::vector<wxString> chosen; // file selector answers in turn

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (find_named(dlg, "Import private elliptic key from file")) {
            d.say("private rows " + std::to_string(++privs) + ":\n" + d.rows_of(dlg, "key_list"));
            if (privs == 1) {
                chosen.push_back(key_tray_dir + "imported.ciph");
                d.later_press(dlg, "Import private elliptic key from file");
            } else {
                d.later_press(dlg, "Exit");
            }
            return true;
        }
        if (find_named(dlg, "Import from File") && find_named(dlg, "ax_field")) {
            switch (load_save++) {
            case 0:
                chosen.push_back(key_tray_dir + "bob.pell");
                d.later_press(dlg, "Import from File");
                break;
            case 1:
                d.say("loaded: " + d.text_of(dlg, "id_field") + " " + d.text_of(dlg, "name_field") + " " +
                      d.text_of(dlg, "domain_field"));
                d.later_press(dlg, "Save Locally");
                break;
            default: d.later_press(dlg, "Cance/Exit");
            }
            return true;
        }
        if (find_named(dlg, "ID_EXP_BUTTON")) {
            wxListBox* list = d.list_of(dlg, "ID_LISTBOX1");
            const int stage = publics++;
            d.say("public rows " + std::to_string(stage) + ":\n" + d.rows_of(dlg, "ID_LISTBOX1"));
            const int row = row_with(list, pell_id);
            if (row >= 0 && stage < 3)
                list->SetSelection(row);
            if (stage == 0) {
                d.later_press(dlg, "ID_BUTTON7"); // "Move sel to Top": ends with 1, reopened
            } else if (stage == 1) {
                chosen.push_back(key_tray_dir + pell_id + ".pell");
                d.later_press(dlg, "ID_EXP_BUTTON"); // stays open
            } else if (stage == 2) {
                d.later_press(dlg, "ID_BUTTON1"); // "Delete Key": ends with 1, reopened
            } else {
                d.later_press(dlg, "ID_BUTTON2"); // "Exit"
            }
            return true;
        }
        return false;
    }
    void on_step(const std::string& s, walk::driver& d)
    {
        if (s == "exports") {
            write_ciph_export((key_tray_dir + "imported.ciph").utf8_string());
            write_bytes((key_tray_dir + "bob.pell").utf8_string(), pell_text());
        } else if (s == "lists") {
            std::string text;
            for (int i = 0; i < 4; ++i)
                text += std::string(lists[i]) + ":\n" + read_locked_list(i) + "\n";
            d.say("lists:\n" + text);
            // The imported key as the program loads it by its ID: its d as exported.
            if (load_privkey_by_id(cur_privkey, imported_id) == 1)
                d.say("imported d: " + hex_of(cur_privkey.d) + " on " + cur_privkey.domname.utf8_string());
        }
    }
};

TEST(keylists_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    keylists_user user;
    std::unique_ptr<scripted_asker> answers;
    walk::run_child_start([&](wxDialog* dlg, walk::driver& d) { return user.on_dialog(dlg, d); },
                          [&](const std::string& s, walk::driver& d) { user.on_step(s, d); },
                          [&] {
                              answers = walk::scripted_user({ask_kind::file, ask_kind::passphrase});
                              // The user's file answers come in turn as the walk goes.
                              answers->file_by(walk::in_turn(user.chosen), scripted_asker::maybe);
                              answers->passphrase(export_pass, "Passphrase Dialog", false, scripted_asker::maybe);
                          });
}

// ---- the parent ----

class KeyListsWalk : public walk::scenario {};

TEST_F(KeyListsWalk, PrivateImportThenPublicLoadSaveMoveExportDelete)
{
    const start_result r = first_run(
        "keylists_child.run",
        {{"QV_STEPS", "exports,menu:Edit Privkey List,menu:Load/Save_public,menu:Edit Pubkey List,lists,"
                      "menu:Logout and Quit"}});

    // "Edit Privkey List" shows the first key pair; the import reopens it with the new key.
    const std::string priv1 = walk::said_starting(r, "private rows 1:");
    const std::string priv2 = walk::said_starting(r, "private rows 2:");
    EXPECT_NE(priv1.find("alpha"), std::string::npos) << r.all();
    EXPECT_EQ(priv1.find(imported_id), std::string::npos) << priv1;
    EXPECT_NE(priv2.find(imported_id), std::string::npos) << r.all();
    EXPECT_NE(priv2.find("alpha"), std::string::npos) << priv2;
    EXPECT_TRUE(walk::said_starting(r, "private rows 3:").empty()) << "\"Exit\" ends with 0: " << r.all();

    // "Load/Save_public" loads the ".pell" and stores it.
    EXPECT_TRUE(r.has(std::string("loaded: ") + pell_id + " Bob_Other p256r1")) << r.all();

    // "Edit Pubkey List": the new key is last, then first after the move.
    const std::string pub0 = walk::said_starting(r, "public rows 0:");
    const std::string pub1 = walk::said_starting(r, "public rows 1:");
    ASSERT_NE(pub0.find(pell_id), std::string::npos) << r.all();
    EXPECT_GT(pub0.find(pell_id), pub0.find("alpha")) << pub0;
    ASSERT_NE(pub1.find(pell_id), std::string::npos) << r.all();
    EXPECT_LT(pub1.find(pell_id), pub1.find("alpha")) << pub1;
    // The export goes into the key tray with the tokens as stored.
    const std::string exported = tray + "/" + pell_id + ".pell";
    ASSERT_TRUE(file_exists(exported)) << r.all();
    EXPECT_EQ(read_bytes(exported), read_bytes(tray + "/bob.pell"));
    // Deleted: gone from the reopened list, and from the lists on disk.
    const std::string pub3 = walk::said_starting(r, "public rows 3:");
    EXPECT_EQ(pub3.find(pell_id), std::string::npos) << r.all();
    EXPECT_NE(pub3.find("alpha"), std::string::npos) << pub3;
    const std::string on_disk = walk::said_starting(r, "lists:");
    EXPECT_EQ(on_disk.find(pell_id), std::string::npos) << on_disk;
    EXPECT_NE(on_disk.find(imported_id), std::string::npos) << on_disk;
    EXPECT_TRUE(r.has("imported d: 0123456789abcdef0123456789abcdef0123456789abcdef on p256r1")) << r.all();
    EXPECT_FALSE(r.has("warning messed up default key :-/")) << r.all();

    // The secrets folder: no list in the clear, no temporary left behind.
    for (const std::string& name : names_in(secrets)) {
        const bool list_file = name.find("knamfile") != std::string::npos || name.find("Keyfile") != std::string::npos;
        if (list_file) {
            EXPECT_TRUE(name == "ell_knamfile.knf_c3" || name == "ell_Keyfile.kyf_c3" ||
                        name == "e_ell_knamfile.knf_c3" || name == "e_ell_Keyfile.kyf_cph" ||
                        name == "e_ell_Keyfile.kyf_cph_seen")
                << name;
        }
        EXPECT_FALSE(has_temporary_form(name)) << name;
    }
    std::string all;
    for (const std::string& name : names_in(secrets))
        all += name + " ";
    EXPECT_EQ(all, "e_ell_Keyfile.kyf_cph e_ell_Keyfile.kyf_cph_seen e_ell_knamfile.knf_c3 ell_Keyfile.kyf_c3 "
                   "ell_knamfile.knf_c3 "
                   "old_salts.txt paphr_hash.tolva randpool.rnpl salt.txt settings.txt ");
    // And the tray: only what was put there and the export.
    std::string tray_names;
    for (const std::string& name : names_in(tray))
        tray_names += name + " ";
    EXPECT_EQ(tray_names, std::string(pell_id) + ".pell bob.pell imported.ciph ");
}

} // namespace
