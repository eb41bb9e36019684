// The sign-and-encipher dialog under Xvfb, driven by its named controls:
// presets, the default keys, the output name, the folder change, drops, the
// NADA help, the pickers, a full run, and the idle close.
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "ecc/keys/current_objects.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "filecipher/globals.h"
#include "keystore/globals.h"
#include "pkcipher/dialogs/enciph_n_authent.h"
#include "pkcipher/pk_questions.h"
#include "pkcipher/sign_encipher.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/shown_messages.h"
#include "tests/support/test_util.h"

#include <memory>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

wxString field_text(wxWindow* parent, const char* name)
{
    auto* f = dynamic_cast<wxTextCtrl*>(find_named(parent, name));
    return f ? f->GetValue() : wxString("<no field>");
}

// ChangeValue sends no text event, so the dialog learns of the new text only when a handler reads
// the field. The ASSERT leaves just this helper; the calling test goes on.
void set_field(wxWindow* parent, const char* name, const wxString& text)
{
    auto* f = dynamic_cast<wxTextCtrl*>(find_named(parent, name));
    ASSERT_NE(f, nullptr);
    f->ChangeValue(text);
}

// -2 marks a missing control; -1 is what wxChoice itself gives for no selection.
int selection(wxWindow* parent, const char* name)
{
    auto* c = dynamic_cast<wxChoice*>(find_named(parent, name));
    return c ? c->GetSelection() : -2;
}

void drop(wxWindow* field, const std::vector<wxString>& names)
{
    auto* files = new wxString[names.size()]; // the event owns it
    for (size_t i = 0; i < names.size(); ++i)
        files[i] = names[i];
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(names.size()), files);
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

// Draws again while the scalar is one of the publicly known ones, so that a test key cannot be
// taken for the placeholder. The constructor also fills in the public point, which the fixture
// then uses as the recipient's.
ell_privkey make_key(const char* id, const char* name)
{
    longnumber d(8);
    do {
        EXPECT_TRUE(draw_ephemeral_key(d, cur_domain.q_modul));
    } while (is_publicly_known_scalar(d, cur_domain.q_modul));
    return ell_privkey(d, cur_domain, id, name);
}

// Signer, recipient, domain list and settings are all globals, so the fixture installs its own and
// puts them back afterwards.
class SignEncipherDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown.clear();
        reset_pk_seams();
        set_message_sink(recording_sink(true));
        logged_in = 1;
        last_activity_time = session_now();
        // Has to come before the next line, which overwrites the global key.
        saved_priv_.assign(cur_privkey);
        cur_privkey = make_key("signer_1", "A Signer");
        recipient_priv_ = make_key("recipient_1", "A Recipient");
        cur_pubkey = ell_pubkey(recipient_priv_.a, cur_domain.name, "recipient_1", "A Recipient");
        // The current domain is added only if it is absent, and the flag records a successful add.
        // TearDown then removes nothing that was already in the list.
        if (domain_list.index_of(cur_domain.name) < 0 && domain_list.add(&cur_domain, false) == 1)
            added_domain_ = true;
        doc_ = dir_.file("contract.txt");
        write_bytes(doc_, "We agree on everything.\n");
        sign_encipher_idle_period() = 6000;
        default_hash_index = -1;
        default_cipher_index = -1;
        last_cipher_dir.clear();
    }
    void TearDown() override
    {
        reset_pk_seams();
        set_message_sink(nullptr);
        if (added_domain_)
            domain_list.remove_by_name(cur_domain.name);
        cur_privkey.assign(saved_priv_);
        cur_pubkey = ell_pubkey();
        sign_encipher_idle_period() = 6000;
        default_hash_index = -1;
        default_cipher_index = -1;
        // The guard and idle-close tests leave this at 0.
        logged_in = 1;
    }

    scripted_asker user_;
    temp_dir dir_;
    std::string doc_;
    ell_privkey saved_priv_, recipient_priv_;
    bool added_domain_ = false;
};

TEST_F(SignEncipherDialog, PresetsFollowTheSettings)
{
    // The first two columns are the stored settings, the last two the list entries they must
    // select. In {3, 6, 3, 0} hash 3 falls to entry 3 and cipher 6 becomes entry 0, so neither
    // index is a list position.
    struct row {
        int hash_index, cipher_index, hash_entry, cipher_entry;
    };
    // Before the settings (-1) and past their range: the values the settings
    // file is first written with ("skein", "F_cnt_lc"); "Tolvas_b/c/d": "skein".
    for (const row& r : {row{-1, -1, 3, 7}, row{0, 0, 1, 4}, row{1, 1, 2, 5}, row{5, 2, 3, 9},
                         row{3, 6, 3, 0}, row{2, 7, 3, 2}, row{4, 8, 3, 10}, row{6, 9, 3, 7}}) {
        // Set before the dialog is built, because the choices are preset in its constructor.
        default_hash_index = r.hash_index;
        default_cipher_index = r.cipher_index;
        enciph_n_authent dialog(nullptr);
        EXPECT_EQ(selection(&dialog, "ID_CHOICE2"), r.hash_entry) << r.hash_index;
        EXPECT_EQ(selection(&dialog, "ID_CHOICE1"), r.cipher_entry) << r.cipher_index;
        EXPECT_EQ(dialog.hash_choice->GetCount(), 4u);
        EXPECT_EQ(dialog.cipher_choice->GetCount(), 11u);
        EXPECT_EQ(dialog.GetName(), "id");
        // A "-" stands for no file yet in both the input and the output field.
        EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL1"), "-");
        EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL4"), "-");
        EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL3"), "signer_1, A Signer");
        EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL2"), "recipient_1, A Recipient");
        EXPECT_FALSE(dialog.nada_checkbox->GetValue());
        EXPECT_FALSE(dialog.deterministic_checkbox->GetValue());
        EXPECT_EQ(dialog.busy, 0);
    }
}

// The signer opens on the remembered key, or on the first stored one when the
// remembered one is gone, without a word; the recipient keeps its message.
TEST_F(SignEncipherDialog, SignerOpensOnTheRememberedOrFirstStoredKey)
{
    // A copy is needed, since the loop below overwrites cur_privkey while the store and the later
    // comparison still need the original.
    const ell_privkey first(cur_privkey);
    const ell_privkey second = make_key("signer_2", "Second Signer");
    std::unique_ptr<key_store> store = store_of_keys({&first, &second});
    const ell_privkey startup(startup_key_scalar, cur_domain, startup_key_label, startup_key_label);
    const struct {
        const char* remembered;
        const char* opened;
    } rows[] = {{"", "signer_1"}, {"gone", "signer_1"}, {"signer_2", "signer_2"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remembered);
        // Each row starts again from the startup key, so a stored signer seen afterwards must have
        // been loaded by this dialog.
        cur_privkey.assign(startup);
        cur_pubkey = ell_pubkey();
        default_privkey_name = row.remembered;
        default_pubkey_name = "pub_signer_2";
        shown.clear();
        enciph_n_authent dialog(nullptr);
        ASSERT_TRUE(dialog.armed_at_start());
        wxString holder = wxString("Holder_") + row.opened;
        // For "signer_1" the holder "Holder_signer_1" becomes "Holder signer 1", and the field
        // then reads "signer_1, Holder signer 1".
        holder.Replace("_", " "); // as the loader shows it
        EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL3"), wxString(row.opened) + ", " + holder);
        EXPECT_EQ(cur_privkey.id, row.opened);
        // The remembered name follows the key that was opened: "gone" is replaced by "signer_1".
        EXPECT_EQ(default_privkey_name, row.opened);
        EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL2"), "pub_signer_2, Holder_signer_2");
        // The loader's own word, and nothing else.
        EXPECT_EQ(shown, std::vector<std::string>{"new private key accepted."});
    }

    // The opened key is the stored one itself.
    cur_privkey.assign(startup);
    default_privkey_name = "gone";
    enciph_n_authent dialog(nullptr);
    ASSERT_EQ(cur_privkey.id, "signer_1");
    // An equal scalar shows that the private part was recovered correctly; the id alone could
    // match with a wrong key.
    EXPECT_EQ(cur_privkey.d.compare(first.d), 0);

    // A remembered recipient that is gone still says so.
    cur_privkey.assign(startup);
    cur_pubkey = ell_pubkey();
    default_pubkey_name = "nobody";
    shown.clear();
    enciph_n_authent again(nullptr);
    EXPECT_FALSE(was_shown("Could not load default private key!"));
    EXPECT_TRUE(was_shown("Could not load default public key!"));
    EXPECT_EQ(default_pubkey_name, "empty");
}

TEST_F(SignEncipherDialog, NoStoredKeyLeavesThePlaceholderWithoutAWord)
{
    // Blank records in all four places give a store without keys, so there is no first key to fall
    // back on.
    key_store empty("  ", "  ", "  ", "  ");
    cur_privkey = ell_privkey(startup_key_scalar, cur_domain, startup_key_label, startup_key_label);
    cur_pubkey = ell_pubkey();
    default_privkey_name = "nobody";
    default_pubkey_name = "nobody";
    enciph_n_authent dialog(nullptr);
    EXPECT_FALSE(was_shown("Could not load default private key!"));
    // The signer's remembered name survives the failed search, while the recipient's is reset to
    // "empty" below.
    EXPECT_EQ(default_privkey_name, "nobody");
    EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL3"),
              wxString(startup_key_label) + ", " + wxString(startup_key_label));
    // The recipient is unchanged: its message, and "empty" remembered.
    EXPECT_TRUE(was_shown("Could not load default public key!"));
    EXPECT_EQ(default_pubkey_name, "empty");
    EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL2"), "Trivial, Do_not_use_this_Trivial_Key");
}

TEST_F(SignEncipherDialog, AFailedGuardLoadsNoKey)
{
    logged_in = 0; // no login dialog installed: the re-login is refused
    cur_privkey = ell_privkey(startup_key_scalar, cur_domain, startup_key_label, startup_key_label);
    default_privkey_name = "nobody";
    enciph_n_authent dialog(nullptr);
    // The refused login shows here, and the name left alone further down shows that the key search
    // was skipped too.
    EXPECT_FALSE(dialog.armed_at_start());
    EXPECT_FALSE(was_shown("Could not load default private key!"));
    EXPECT_EQ(default_privkey_name, "nobody");
    // TearDown does not clear this flag.
    quit_requested = 0;
}

TEST_F(SignEncipherDialog, FilesOutputNamesFoldersDropsHelpAndPickers)
{
    const std::string other_doc = dir_.file("second.txt");
    write_bytes(other_doc, "second");
    const ell_pubkey picked(recipient_priv_.a, cur_domain.name, "picked_2", "Picked Two");
    const ell_privkey other_signer = make_key("signer_2", "Second Signer");
    // Answers are used up in order within each kind: first a file, then a cancel, and the same for
    // the folders. The presses below depend on that order.
    user_.file(doc_, "Select a file to sign&encipher")
        .file(wxString(), "Select a file to sign&encipher")
        .folder("/B", "Select other output directory")
        .folder(wxString(), "Select other output directory")
        .key(key_side::public_key,
             [&picked](wxWindow*, ell_pubkey* target) {
                 target->assign(&picked);
                 return 1;
             })
        .key(key_side::private_key, [&other_signer](wxWindow*, ell_pubkey*) {
            cur_privkey.assign(other_signer);
            cur_privkey.a = ellpoint(); // the picker leaves the point to the dialog
            return 1;
        });

    enciph_n_authent dialog(nullptr);
    // All steps share one open dialog, so each starts from what the one before left in the fields.
    when_modal([&](wxDialog* d) {
        press(d, "ID_BUTTON2"); // "select file"
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL1"), wxString(doc_));
        EXPECT_EQ(user_.asked()[0].file.wildcard, "*");
        EXPECT_EQ(last_cipher_dir, wxString(dir_.path()));
        const wxString proposed = field_text(d, "ID_TEXTCTRL4");
        EXPECT_TRUE(proposed.StartsWith(wxString(dir_.path()) + "/")) << proposed;
        // The + 1 skips the slash after the folder, leaving the random name: at most 12 lowercase
        // hex digits.
        const wxString hex = proposed.Mid(dir_.path().size() + 1);
        EXPECT_LE(hex.length(), 12u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), wxString::npos);
        press(d, "ID_BUTTON2"); // cancelled: nothing changes
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL4"), proposed);
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL1"), wxString(doc_));

        set_field(d, "ID_TEXTCTRL4", "/A/out.bin");
        press(d, "ID_BUTTON7"); // "change output folder"
        // The folder question opens on the folder part of the output field, here "/A" from
        // "/A/out.bin".
        EXPECT_EQ(user_.asked().back().start, "/A");
        // Only the folder is exchanged and the extension goes: "/A/out.bin" with "/B" chosen
        // becomes "/B/out".
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL4"), "/B/out");
        shown.clear();
        press(d, "ID_BUTTON7");
        EXPECT_TRUE(shown.empty()) << shown.front(); // a cancel says nothing
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL4"), "/B/out");

        wxWindow* field = find_named(d, "ID_TEXTCTRL1");
        shown.clear();
        drop(field, {wxString(other_doc), wxString(doc_)});
        EXPECT_TRUE(was_shown("Can only enter single filename here.\nDrop rejected!"));
        drop(field, {wxString(dir_.file("none"))});
        EXPECT_TRUE(was_shown("File does not exist\nDrop rejected!"));
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL1"), wxString(doc_));
        // Rejected drops keep the output name too, while the accepted one below replaces it with a
        // new proposal beside the document.
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL4"), "/B/out");
        drop(field, {wxString(other_doc)});
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL1"), wxString(other_doc));
        EXPECT_TRUE(field_text(d, "ID_TEXTCTRL4").StartsWith(wxString(dir_.path()) + "/"));

        shown.clear();
        press(d, "ID_BUTTON6"); // "What is a NADA Cap?"
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(" \nNADA stands for No Access Data Available\n", 0), 0u);
        EXPECT_NE(shown[0].find("If you leave \"intrinsic\" as NADA key"), std::string::npos);
        EXPECT_NE(shown[0].find("to transmit the NADA key via alternate means.\n"), std::string::npos);

        press(d, "ID_BUTTON3"); // "sel. key of recipient"
        // A picked key is shown with two blanks after the comma; one shown when the dialog opens
        // has a single blank.
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL2"), "picked_2,  Picked Two");
        EXPECT_EQ(cur_pubkey.id, "picked_2");
        press(d, "ID_BUTTON4"); // "sel. signing key"
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL3"), "signer_2,  Second Signer");
        // The scripted picker emptied the point, so an equal x coordinate means that the dialog
        // derived it again from the scalar.
        EXPECT_EQ(cur_privkey.a.x.compare(other_signer.a.x), 0); // point recomputed
        press(d, "ID_BUTTON1"); // "Exit/Cancel"
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
}

TEST_F(SignEncipherDialog, PickedKeyOnAnUnknownDomainIsNotTaken)
{
    // The point itself is good; it is only the domain name that is not in domain_list.
    ell_pubkey stray(recipient_priv_.a, "nowhere_7", "stray", "Stray");
    user_.key(key_side::public_key, [&stray](wxWindow*, ell_pubkey* target) {
        target->assign(&stray);
        return 1;
    });
    enciph_n_authent dialog(nullptr);
    when_modal([&](wxDialog* d) {
        press(d, "ID_BUTTON3");
        EXPECT_TRUE(was_shown("unknown cipher ellipse: \"nowhere_7\" cannot sign!"));
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL2"), "recipient_1, A Recipient");
        // The picker had already filled its target with the stray key, so the dialog must check
        // the domain before it makes the key current.
        EXPECT_EQ(cur_pubkey.id, "recipient_1");
        press(d, "ID_BUTTON1");
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
}

TEST_F(SignEncipherDialog, DoSignAndEncipherWritesTheCipherFile)
{
    default_cipher_index = 0; // aes
    const std::string out = dir_.file("out.bin");
    enciph_n_authent dialog(nullptr);
    when_modal([&](wxDialog* d) {
        drop(find_named(d, "ID_TEXTCTRL1"), {wxString(doc_)});
        // Comes after the drop, which would otherwise put its own proposal over this name.
        set_field(d, "ID_TEXTCTRL4", wxString(out));
        press(d, "ID_BUTTON5"); // "Do Sign && Enciph"
        EXPECT_TRUE(was_shown("concatenated signature and file successfully enciphered!"));
        press(d, "ID_BUTTON1");
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
    ASSERT_TRUE(file_exists(out));
    // The cipher file starts with a readable header naming the recipient's key and its domain,
    // which is how the right private key can be found later.
    EXPECT_EQ(read_bytes(out).rfind("kid: recipient_1 domnam: " + std::string(cur_domain.name.utf8_str()), 0), 0u);
    // Both key names are remembered after the run for the next time the dialog opens.
    EXPECT_EQ(default_privkey_name, "signer_1");
    EXPECT_EQ(default_pubkey_name, "recipient_1");
}

TEST_F(SignEncipherDialog, IdleCloseAtThe41stTickDisarms)
{
    sign_encipher_idle_period() = 5;
    enciph_n_authent dialog(nullptr);
    // No press is queued: it is the idle timer alone that ends the dialog.
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_EQ(dialog.tick_count, 41);
    // The idle close also ends the login, so the next protected step has to ask for it again.
    EXPECT_EQ(logged_in, 0);
}

TEST_F(SignEncipherDialog, IdleCloseWaitsWhileAHandlerIsBusy)
{
    sign_encipher_idle_period() = 5;
    int ticks_inside = -1;
    // The picker is scripted before the dialog exists, so it reaches it through this pointer,
    // which is set once the dialog is built.
    enciph_n_authent* open = nullptr;
    user_.key(key_side::private_key, [&](wxWindow*, ell_pubkey*) {
        // A picker that stays up well past the 41st tick.
        for (int i = 0; i < 120; ++i) {
            wxMilliSleep(5);
            // Lets the pending timer events through while the handler is still running. Without it
            // the ticks would not advance and the wait would prove nothing.
            wxYield();
        }
        // 120 rounds of at least 5 ms come to 600 ms, against some 205 ms for 41 ticks, so the
        // count is well past the limit here. It goes on rising while the handler is busy; only the
        // closing is held back.
        ticks_inside = open->tick_count;
        EXPECT_TRUE(open->IsModal());
        return 0;
    });
    enciph_n_authent dialog(nullptr);
    open = &dialog;
    when_modal([&](wxDialog* d) { press(d, "ID_BUTTON4"); }, 5000);
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_GT(ticks_inside, 41);
    // The first tick after the picker has returned closes the dialog, so a busy handler does not
    // start the idle count afresh.
    EXPECT_EQ(dialog.tick_count, ticks_inside + 1);
    EXPECT_EQ(logged_in, 0);
}

} // namespace

// A document path typed into the field, the output field left as it is:
// the cipher file goes beside the document under a fresh name shown in the
// field, as with "Select File"; a second run under that name asks first.
TEST_F(SignEncipherDialog, ATypedDocumentPathIsTakenAsAChosenOne)
{
    default_cipher_index = 0; // aes
    const std::string folder = dir_.file("typed");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string doc = folder + "/note.txt";
    write_bytes(doc, "typed, not chosen");
    enciph_n_authent dialog(nullptr);
    when_modal([&](wxDialog* d) {
        // No event announces this text, so the run itself must notice that the path is new and
        // work out the output name.
        set_field(d, "ID_TEXTCTRL1", wxString(doc));
        press(d, "ID_BUTTON5"); // "Do Sign && Enciph"
        EXPECT_TRUE(was_shown("concatenated signature and file successfully enciphered!"));
        // Read after the press, since the fresh name is put into the field during the run.
        const wxString out = dynamic_cast<wxTextCtrl*>(find_named(d, "ID_TEXTCTRL4"))->GetValue();
        EXPECT_TRUE(out.StartsWith(wxString(folder + "/"))) << out;
        EXPECT_TRUE(file_exists(out.utf8_string()));
        EXPECT_EQ(last_cipher_dir, wxString(folder));
        const std::string first = read_bytes(out.utf8_string());
        // The answer is queued under the exact question text, built from the name now shown. With
        // "No" the bytes compared below must be those of the first run.
        user_.no("The cipher file exists already:\n" + out + "\nReplace it?");
        press(d, "ID_BUTTON5");
        EXPECT_EQ(read_bytes(out.utf8_string()), first);
        press(d, "ID_BUTTON1");
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
}
