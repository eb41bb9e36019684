// Storing a made key: one table of handler calls over a key store, each row
// followed by the four lists unlocked and compared byte for byte with the
// layouts the lists are written in; then the ".pell" export.
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "keymaking/key_storing.h"
#include "keystore/globals.h"
#include "keystore/lists/list_records.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// The layouts, written out here rather than taken from the key store.
std::string priv_name(const std::string& id, const std::string& name)
{
    // A private record starts with its line break, while the public ones below end with theirs.
    // The two trailing blanks count too, since the lists are compared byte for byte.
    return "\n id: " + id + "  Name: " + name + "  ";
}
// d is the text as it stands in the list, which is the enciphered d in hex and not the key's own
// d.
std::string priv_record(const std::string& id, const std::string& name, const std::string& dom,
                        const std::string& d)
{
    return "\n id: " + id + "  Name: " + name + " DomainName: " + dom + "\n d: " + d + "  \n";
}
std::string pub_name(const std::string& id, const std::string& name)
{
    return "id: " + id + "  Name: " + name + "  \n";
}
// The label here is DomName, where the private record has DomainName, and the record closes with a
// line holding a single blank.
std::string pub_record(const std::string& id, const std::string& name, const std::string& dom,
                       const std::string& ax, const std::string& ay)
{
    return "id: " + id + "  Name: " + name + " DomName: " + dom + "\nAx: " + ax + " \n Ay: " + ay + " \n \n";
}


// The first two both call store_internally and differ in its last argument, true or false, which
// decides whether the public lists gain the record too. The third calls make_pub_entry.
enum class handler { store, store_private_only, pub_entry };

// One handler call with its typed fields, the answers given to its questions and what must have
// changed afterwards. An empty stored_id means a refusal, after which the four lists must read as
// they did before the row.
struct row {
    const char* what;
    handler h;
    std::string id, name;
    std::string d_hex;          // "" : the key made for the row
    // A yes keeps the ID as typed: "dave" is stored as "dave". A no puts the computed extension on
    // it: "bob" becomes "bob" + ext. Closing the box ends the call with result 0.
    int extension_answer;       // the extension question's answer: 1 yes, 0 no, 5101 closed
    // It matters to make_pub_entry when no private key with the ID is stored. Just one row, "gus",
    // answers yes here.
    int store_too_answer;       // and make_pub_entry's question's
    int result;
    std::string message;        // a message the row must show
    std::string stored_id;      // "" : nothing may change
    bool public_part;           // the public lists gain the record
    std::string id_field_after; // "" : as typed
};

// Both texts are compared whole, so a change of wording in the dialog has to be made here as well.
const wxString extension_question = "improper ID extension!\n Do you want to enforce it?";
const wxString store_too_question =
    "There is not yet a private key stored locally with this ID!\nShould the private Key be stored as well?";

// Values other than 1 and 0 count as closed, so the 5101 of the table is a closed box and not a
// no.
yes_no_answer answer_of(int answer)
{
    return answer == 1 ? yes_no_answer::yes : answer == 0 ? yes_no_answer::no : yes_no_answer::closed;
}

size_t times_asked(const scripted_asker& user, const wxString& question)
{
    size_t n = 0;
    for (const asked_question& q : user.asked())
        n += q.text == question;
    return n;
}

} // namespace

TEST(store_made_key, one_table_over_the_four_lists)
{
    ellipdomain dom;
    const std::string dn(dom.name.utf8_str());
    // The same index means the same list in order and in names below: 0 private names, 1 private
    // keys, 2 public names, 3 public keys.
    const key_list order[4] = {key_list::private_names, key_list::private_keys, key_list::public_names,
                               key_list::public_keys};
    longnumber q(dom.q_modul);
    const std::string q_hex = hexof(q);

    // The extension of the d the rows use (a fixed one, so that rows can spell it).
    const std::string d_fixed = "3bc7dc1f276c06031c1b9a68a7808fc61a0f9a0edcae8fc37c13c575";
    // The extension follows from the public point, so it is computed once on a separate key and
    // form. probe.a later gives the coordinates expected in the public list, which holds because
    // the rows that store something all use d_fixed.
    ell_privkey probe;
    key_form pf;
    pf.secret = wxString(d_fixed);
    {
        message_log quiet;
        ASSERT_TRUE(refresh_A(pf, dom, probe));
    }
    const std::string ext = pf.extension.utf8_string();

    // One ID stands in both name lists and one in the public names alone. Both carry the proper
    // extension, so that the rows using them are stopped by the collision and not by the
    // extension.
    const std::string start_priv_names = priv_name("taken", "T") + priv_name("both" + ext, "B");
    const std::string start_pub_names = pub_name("pubonly" + ext, "P") + pub_name("both" + ext, "B");
    key_store s(start_priv_names, "  ", start_pub_names, "  ");
    // The expected plaintext of the four lists. It starts equal to the store and grows with each
    // row that stores something, so a stray write by a refused row shows up at once as a
    // difference.
    std::string names[4] = {start_priv_names, "  ", start_pub_names, "  "};

    // The rows share one store and their order counts. "fay" is first stored in the private lists
    // alone, and the later entry row relies on finding that private key: it must add just the
    // public record. The rows refused for an ID in use rely on the lists the store began with.
    const row rows[] = {
        {"new-key ID", handler::store, "ID?" + ext, "Holder", "", 1, 0, 0, "Surely you don't want to save a key with ID", "", false, ""},
        {"new-key ID, entry", handler::pub_entry, "ID?" + ext, "Holder", "", 1, 0, 0, "Surely you don't want to save a key with ID", "", false, ""},
        {"new-key name", handler::store, "alice" + ext, "NAME?", "", 1, 0, 0, "with Name \"NAME?...\"", "", false, ""},
        {"new-key name, entry", handler::pub_entry, "alice" + ext, "NAME?", "", 1, 0, 0, "and Name \"NAME?\"", "", false, ""},
        {"known scalar", handler::store, "five" + ext, "F", "05", 1, 0, 0, "publicly known", "", false, ""},
        {"known scalar, entry", handler::pub_entry, "five" + ext, "F", "05", 1, 0, 0, "publicly known", "", false, ""},
        {"0 mod q", handler::store, "zero" + ext, "Z", q_hex, 1, 0, 0, "0 modulo the group order", "", false, ""},
        {"close box on the extension question", handler::store, "carl", "C", "", 5101, 0, 0, "", "", false, ""},
        {"ID in both name lists", handler::store, "both" + ext, "B", "", 1, 0, 0, "ID in use already for private key", "", false, ""},
        {"ID in the public names only", handler::store, "pubonly" + ext, "P", "", 1, 0, 0, "ID in use already for publice key", "", false, ""},
        {"tail with a dash fixed", handler::store, "alice-zz99", "Alice Smith", "", 0, 0, 1, "Fixing, then proceeding", "alice" + ext, true, "alice" + ext},
        {"tail appended", handler::store, "bob", "Bob", "", 0, 0, 1, "Fixing, then proceeding", "bob" + ext, true, "bob" + ext},
        {"Ok keeps the typed ID", handler::store, "dave", "Dave", "", 1, 0, 1, "Well then, so be it", "dave", true, ""},
        {"blanks stored as _", handler::store, "e v e" + ext, "Eve Ng", "", 1, 0, 1, "Private key securely stored", "e_v_e" + ext, true, ""},
        {"unticked: private lists only", handler::store_private_only, "fay" + ext, "Fay", "", 1, 0, 1, "Private key securely stored", "fay" + ext, false, ""},
        {"entry for a stored private key", handler::pub_entry, "fay" + ext, "Fay", "", 1, 0, 1, "public key also file saved", "fay" + ext, true, ""},
        {"entry, public ID taken", handler::pub_entry, "pubonly" + ext, "P", "", 1, 0, 0, "Public Key already in use", "", false, ""},
        {"entry answered Ok stores both once", handler::pub_entry, "gus" + ext, "Gus", "", 1, 1, 1, "Private key securely stored", "gus" + ext, true, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ell_privkey key;
        key_form form;
        form.id = wxString::FromUTF8(r.id.c_str());
        form.name = wxString::FromUTF8(r.name.c_str());
        form.domain = dom.name;
        form.secret = wxString(r.d_hex.empty() ? d_fixed : r.d_hex);
        form.extension = pf.extension;
        // The row's answers, to the questions the row gets to.
        scripted_asker user;
        // One callback answers both questions, telling them apart by their text. They are marked
        // maybe because many rows are refused before a question comes up.
        user.yes_no_by(
            [&](const wxString& q) {
                // A question that is neither of the two fails the row instead of quietly getting
                // an answer.
                EXPECT_TRUE(q == extension_question || q == store_too_question) << q;
                return answer_of(q == extension_question ? r.extension_answer : r.store_too_answer);
            },
            scripted_asker::maybe);
        message_log log;
        int result = 0;
        if (r.h == handler::pub_entry)
            result = make_pub_entry(form, dom, key, true);
        else
            result = store_internally(form, dom, key, r.h == handler::store);
        EXPECT_EQ(result, r.result) << log.all();
        if (!r.message.empty()) {
            EXPECT_NE(log.all().find(r.message), std::string::npos) << log.all();
        }
        // Once the extension has been fixed or the typed ID accepted, the handler goes on without
        // putting the question a second time.
        EXPECT_LE(times_asked(user, extension_question), 1u);
        // A fixed extension is written back to the field, but the blanks are not: "e v e" + ext
        // stays as typed although the list gets "e_v_e" + ext.
        EXPECT_EQ(form.id.utf8_string(), r.id_field_after.empty() ? r.id : r.id_field_after);
        if (!r.stored_id.empty()) {
            std::string name = r.name;
            // Names are stored with underscores for blanks, so "Alice Smith" is expected as
            // "Alice_Smith". The row spells its stored_id in that form already.
            for (char& c : name)
                if (c == ' ')
                    c = '_';
            // Both store handlers write the private lists. An entry row does so just when the
            // question was answered yes: "gus" with 1 gives true, "fay" with 0 gives false because
            // its private key is there already.
            const bool private_part = !(r.h == handler::pub_entry && r.store_too_answer != 1);
            if (private_part) {
                names[0] += priv_name(r.stored_id, name);
                // The stored d, as the list holds it, deciphers to d.
                const std::string keys = s.plain(key_list::private_keys);
                // The enciphered d is not predicted but read from the list. The text before it is
                // known exactly, so finding that text gives the place where the d begins.
                const std::string head = "\n id: " + r.stored_id + "  Name: " + name + " DomainName: " + dn + "\n d: ";
                const size_t at = keys.find(head);
                ASSERT_NE(at, std::string::npos) << keys;
                const size_t from = at + head.size();
                // The hex digits run up to the next blank, the first of the two that close the
                // record.
                const std::string hidden = keys.substr(from, keys.find(' ', from) - from);
                longnumber d = hexnum(hidden);
                ASSERT_TRUE(d.lonu_decipher(session_key, "Csqdjv_3_7"));
                EXPECT_EQ(hexof(d), r.d_hex.empty() ? d_fixed : r.d_hex);
                // The digits just read go into the expected record. The comparison below therefore
                // checks what surrounds them, while the deciphering above has checked the digits
                // themselves.
                names[1] += priv_record(r.stored_id, name, dn, hidden);
                // The key takes over the ID as stored, with its extension fixed and its blanks
                // replaced, even where the field still shows the typed form.
                EXPECT_EQ(key.id.utf8_string(), r.stored_id);
            }
            if (r.public_part) {
                names[2] += pub_name(r.stored_id, name);
                names[3] += pub_record(r.stored_id, name, dn, hexof(probe.a.x), hexof(probe.a.y));
            }
        }
        // This runs after refused rows too, which must leave the four lists unchanged.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.plain(order[i]), names[i]) << "list " << i;
        EXPECT_EQ(s.names(), s.four_at_rest());
    }
}

TEST(export_pub, the_pell_bytes_the_proposal_and_the_stored_id_check)
{
    // One stored private name is enough here, since the check in export_pub looks for an ID among
    // the private keys.
    key_store s(priv_name("stored_one", "S"), "  ", "  ", "  ");
    ellipdomain dom;
    temp_dir tray;
    ell_privkey key;
    key_form form;
    form.secret = "3bc7dc1f276c06031c1b9a68a7808fc61a0f9a0edcae8fc37c13c575";
    {
        message_log quiet;
        ASSERT_TRUE(refresh_A(form, dom, key));
    }
    form.id = "new id";
    form.name = "Ann Lee";
    form.domain = dom.name;
    EXPECT_EQ(pell_proposal(form.id), "new_id.pell");
    // With its ending this would be 705 characters, so the proposal is cut to 600.
    EXPECT_EQ(pell_proposal(wxString('a', 700)).length(), 600u);

    // The check is on the ID the current key carries, not the field's.
    key.id = "not stored";
    scripted_asker user;
    std::string asked;
    // Accepts the proposed name inside the temporary folder and notes it in asked. An empty asked
    // after a call therefore shows that the chooser was not opened.
    const auto choose_in_tray = [&] {
        user.file_by([&](const file_question& q) {
            asked = q.default_name.utf8_string();
            EXPECT_EQ(q.message, "Choose filename for export, please leave \".pell\" extension.");
            EXPECT_EQ(q.default_ext, ".pell");
            EXPECT_EQ(q.wildcard, "*.pell");
            EXPECT_TRUE(q.save);
            return wxString::FromUTF8(tray.file(asked).c_str());
        });
    };
    {
        message_log log;
        EXPECT_EQ(export_pub(form, dom, key), 0); // asks nothing
        EXPECT_NE(log.all().find("There is not yet a private key stored locally"), std::string::npos);
        EXPECT_TRUE(asked.empty());
    }
    // From here on the key's ID is a stored one while the field still says "new id". The file name
    // and the ID in the file come from the field.
    key.id = "stored_one";
    {
        message_log log;
        choose_in_tray();
        ASSERT_EQ(export_pub(form, dom, key), 1) << log.all();
        EXPECT_EQ(asked, "new_id.pell");
        EXPECT_NE(log.all().find("Public key exported to"), std::string::npos);
    }
    EXPECT_EQ(read_bytes(tray.file("new_id.pell")),
              "ID_of_key: new_id \nName_of_Keyholder: Ann_Lee \nEllipCurve_Domain_Name: " +
                  std::string(dom.name.utf8_str()) + " \nAx: " + hexof(key.a.x) + " \nAy: " + hexof(key.a.y) +
                  " \n");
    // The export also sets the key's domain name, which had not been filled in by hand.
    EXPECT_EQ(key.domname, dom.name);

    // Cancelled, and a path of 801 characters.
    {
        message_log log;
        user.file(wxString());
        EXPECT_EQ(export_pub(form, dom, key), 0);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"T1:refreshing public component"}); // a cancel says nothing more
    }
    {
        const std::string base = tray.path() + "/";
        // The filling is computed from the folder's length, so the path has 801 characters
        // wherever the folder lies: one more than is accepted.
        const wxString long_path = wxString::FromUTF8((base + std::string(801 - base.size(), 'p')).c_str());
        ASSERT_EQ(long_path.length(), 801u);
        message_log log;
        user.file(long_path);
        EXPECT_EQ(export_pub(form, dom, key), 0);
        EXPECT_TRUE(log.has("T5:more than 800 byte Filename! Are you nuts?\naborting.")) << log.all();
    }
    // A publicly known key has no public part to hand out.
    form.secret = "07";
    {
        // The ID check was passed before with this key, so what stops the call now is d = 7.
        message_log log;
        EXPECT_EQ(export_pub(form, dom, key), 0); // asks nothing
        EXPECT_NE(log.all().find("publicly known"), std::string::npos) << log.all();
    }
}

TEST(store_made_key, a_failed_unlock_or_lock_writes_nothing)
{
    const std::string names0 = priv_name("old", "O");
    const std::string keys0 = "\n id: old  Name: O DomainName: p256r1\n d: 0a0b  \n";
    ellipdomain dom;
    // Two steps on three lists give six combinations. The third list belongs to the public part,
    // which is written after the private one.
    for (const char* step : {"unlock", "lock"}) {
        for (const char* list : {"ell_knamfile.knf", "ell_Keyfile.kyf", "e_ell_Keyfile.kyf"}) {
            SCOPED_TRACE(std::string(step) + " " + list);
            // Each combination gets a store of its own, so a failure in one cannot colour the
            // next.
            key_store s(names0, keys0, "  ", "  ");
            const std::string before[2] = {s.cipher(key_list::private_names), s.cipher(key_list::private_keys)};
            // The hook lets a step go ahead by returning true. It returns false for the one step
            // on the one list under test, so the steps before it really take place.
            set_key_list_step_hook([&](const char* st, const char* l) {
                return !(std::string(st) == step && std::string(l) == list);
            });
            ell_privkey key;
            key_form form;
            form.secret = "3bc7dc1f276c06031c1b9a68a7808fc61a0f9a0edcae8fc37c13c575";
            form.name = "New";
            {
                message_log quiet;
                ASSERT_TRUE(refresh_A(form, dom, key));
            }
            // The ID carries the right extension, because no answers are set up here for the
            // extension question. This is why refresh_A has to run first.
            form.id = "new" + form.extension;
            {
                message_log log;
                // The result is 0 even when the private part went through and a public list
                // failed, so 0 does not mean that nothing was stored.
                EXPECT_EQ(store_internally(form, dom, key, true), 0);
            }
            // The hook refers to the loop's step and list, so it must be gone before they are. It
            // is taken out before the lists are read back, too.
            set_key_list_step_hook(nullptr);
            // The old lists, their ciphers as they were, and no plaintext.
            // (a failed public list leaves the private key stored, as reported)
            if (std::string(list) != "e_ell_Keyfile.kyf") {
                // After a failed unlock the ciphers must be the very same bytes. For a failed lock
                // just the plaintext is compared below, as the list may have been enciphered anew.
                if (std::string(step) == "unlock") {
                    EXPECT_EQ(s.cipher(key_list::private_names), before[0]);
                    EXPECT_EQ(s.cipher(key_list::private_keys), before[1]);
                }
                EXPECT_EQ(s.plain(key_list::private_names), names0);
                EXPECT_EQ(s.plain(key_list::private_keys), keys0);
            }
            // The public lists stay empty in all six cases: either the private part failed before
            // them or their own step did.
            EXPECT_EQ(s.plain(key_list::public_keys), "  ");
            EXPECT_EQ(s.plain(key_list::public_names), "  ");
            EXPECT_EQ(s.names(), s.four_at_rest());
        }
    }
}
