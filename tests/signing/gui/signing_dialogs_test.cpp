// The signing and verification dialogs under Xvfb, driven by their named
// buttons; files and keys come through the dialogs' hooks, messages are
// recorded instead of shown.
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "ecc/keys/current_objects.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/signature_file.h"
#include "keystore/globals.h"
#include "keystore/pell_file.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "signing/dialogs/elliptic_verify.h"
#include "signing/dialogs/sign_ellip.h"
#include "signing/dialogs/signing_seams.h"
#include "signing/sign_file.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/shown_messages.h"
#include "tests/support/test_util.h"

#include <memory>
#include <wx/choice.h>
#include <wx/event.h>
#include <wx/textctrl.h>

namespace {

// A missing or differently typed control gives "<no field>", so a comparison fails with a readable
// text, even one that expects an empty field.
wxString field_text(wxWindow* parent, const char* name)
{
    auto* f = dynamic_cast<wxTextCtrl*>(find_named(parent, name));
    return f ? f->GetValue() : wxString("<no field>");
}

void drop(wxWindow* field, const std::vector<wxString>& names)
{
    // The event owns the array and deletes it.
    auto* files = new wxString[names.size()];
    for (size_t i = 0; i < names.size(); ++i)
        files[i] = names[i];
    // The event is built by hand and processed at once, so a test can check the field and the
    // messages right after the call.
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(names.size()), files);
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

// Gives each test a logged-in session, a fresh signer key, a document on disk and scripted answers
// to the dialogs' questions. Answers are queued before the button that asks for them is pressed.
// The current keys, the message sink and the idle period are globals, so TearDown has to put them
// back for the next test.
class SigningDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown.clear();
        set_message_sink(recording_sink());
        user_ = std::make_unique<scripted_asker>();
        logged_in = 1;
        last_activity_time = session_now();
        longnumber d(8);
        // The signing dialog refuses a key whose scalar is publicly known, so the draw is repeated
        // until it gives one that is not.
        do {
            ASSERT_TRUE(draw_ephemeral_key(d, cur_domain.q_modul));
        } while (is_publicly_known_scalar(d, cur_domain.q_modul));
        // Must come before the assignment below, or TearDown would restore the test key instead of
        // the earlier one.
        saved_priv_.assign(cur_privkey);
        cur_privkey = ell_privkey(d, cur_domain, "signer_1", "A Signer");
        // The domain is added only when the list lacks it, and added_domain_ records that, so
        // TearDown does not remove an entry that was there before the test.
        if (domain_list.index_of(cur_domain.name) < 0) {
            ASSERT_EQ(domain_list.add(&cur_domain, false), 1);
            added_domain_ = true;
        }
        doc_ = dir_.file("contract.txt");
        write_bytes(doc_, "We agree on everything.\n");
        signing_idle_period() = 6000;
    }
    void TearDown() override
    {
        user_.reset();
        set_message_sink(nullptr);
        on_shown = nullptr;
        default_hash_index = -1;
        if (added_domain_)
            domain_list.remove_by_name(cur_domain.name);
        cur_privkey.assign(saved_priv_);
        // The public key is not saved in SetUp; it goes back to a default-built one, whose ID is
        // "Trivial".
        cur_pubkey = ell_pubkey();
        signing_idle_period() = 6000;
    }
    // The next file question's answer (none: Cancel).
    void choose(std::vector<std::string> names, int times = 1)
    {
        user_->files(std::vector<wxString>(names.begin(), names.end()), {}, times);
    }

    // The document signed with the current key under hash; its public half is the stored pick.
    void sign_doc(const char* hash_name)
    {
        // Signs through ell_sign directly, without a dialog, and writes the result to the
        // document's path plus ".ecsg", where the verification dialog looks for it. It also fills
        // signer_, so it must run before pick_signer's answer is used.
        longnumber r(8), s(8);
        wxString hash(hash_name);
        ASSERT_EQ(ell_sign(wxString(doc_), cur_domain, cur_privkey.d, r, s, hash, false, false, nullptr),
                  0);
        std::string text;
        ASSERT_TRUE(signature_text(cur_domain.name, r, s, hash, text));
        write_bytes(doc_ + ".ecsg", text);
        signer_ = ell_pubkey(cur_privkey.a, cur_domain.name, "signer_1", "A_Signer");
    }
    // In the verification dialog: the signer's stored key, then the document chosen.
    void take_signer_and_document(wxDialog* d)
    {
        // Each answer is queued before its button is pressed, because the press itself raises the
        // question. Afterwards the dialog holds key, document and signature path, and ID_BUTTON6
        // can check them.
        pick_signer();
        press(d, "ID_BUTTON2");
        choose({doc_});
        press(d, "ID_BUTTON1");
    }
    // The next question picks the signer's public key.
    void pick_signer()
    {
        // The answer is only registered here. signer_ is copied when the dialog asks, through the
        // captured fixture, so its value at that moment counts. Returning 1 reports a key as
        // picked.
        user_->key(key_side::public_key, [this](wxWindow*, ell_pubkey* target) {
            target->assign(&signer_);
            return 1;
        });
    }

    std::unique_ptr<scripted_asker> user_;
    temp_dir dir_;
    std::string doc_;
    ell_privkey saved_priv_;
    ell_pubkey signer_;
    bool added_domain_ = false;
};

TEST_F(SigningDialogs, SignOneFileABatchAnotherKeyAndExit)
{
    // b.txt is named but never written. It is the one failing job in the batch of three below, and
    // later the dropped file that does not exist.
    const std::string b = dir_.file("b.txt"), c = dir_.file("c.txt");
    write_bytes(c, "third");
    // A copy with the same scalar and another ID, so the field and the remembered name can show
    // which key is current.
    ell_privkey other(cur_privkey);
    other.id = "signer_2";
    sign_ellip dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    // The steps are registered before ShowModal and run while the dialog is modal; the last one
    // has to close it, or ShowModal would not return through a button.
    when_modal([&](wxDialog* d) {
        choose({doc_});
        press(d, "Select File");
        EXPECT_EQ(field_text(d, "file"), wxString(doc_));
        press(d, "Create Signature");
        EXPECT_TRUE(was_shown("Signature was created (*.ecsg)"));
        EXPECT_TRUE(file_exists(doc_ + ".ecsg"));

        // The contract already has a signature from the single run and still counts as signed.
        // With c.txt that makes 2 of 3, and the absent b.txt is the 1 failed job.
        choose({doc_, b, c});
        press(d, "Multiple Signatures");
        EXPECT_TRUE(was_shown("signed 2 files out of 3 requests\n 1 signjobs failed."));
        EXPECT_TRUE(file_exists(c + ".ecsg"));

        // A private key is handed over through cur_privkey, not through the target argument, which
        // is for public keys. The dialog must then show the new ID and remember it as the default.
        user_->key(key_side::private_key, [&other](wxWindow*, ell_pubkey*) {
            cur_privkey.assign(other);
            return 1;
        });
        press(d, "Select other Key");
        EXPECT_EQ(field_text(d, "key id"), "signer_2");
        EXPECT_EQ(default_privkey_name, "signer_2");

        wxWindow* field = find_named(d, "file");
        // The earlier messages are dropped, so the checks below can only be met by what the drops
        // cause.
        shown.clear();
        drop(field, {wxString(c), wxString(doc_)});
        EXPECT_TRUE(was_shown("Can only enter single filename here."));
        // A rejected drop must leave the field alone: it still shows the contract chosen at the
        // start, until the existing c.txt is dropped.
        drop(field, {wxString(b)});
        EXPECT_TRUE(was_shown("File does not exist\nDrop rejected!"));
        EXPECT_EQ(field_text(d, "file"), wxString(doc_));
        drop(field, {wxString(c)});
        EXPECT_EQ(field_text(d, "file"), wxString(c));
        press(d, "Cancel/Exit");
    });
    // The result tells the ways out apart: 1 for the Cancel/Exit button, 0 for the idle close and
    // wxID_CANCEL for the close box. By now the precalculation must no longer count as started.
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_FALSE(dialog.precalc.started());
}

TEST_F(SigningDialogs, PlaceholderKeyIsRefused)
{
    // A default-built key stands for "no signer chosen". A file is selected first, so the key is
    // the only thing left to refuse, and no ".ecsg" may appear.
    cur_privkey = ell_privkey();
    sign_ellip dialog(nullptr);
    when_modal([&](wxDialog* d) {
        choose({doc_});
        press(d, "Select File");
        press(d, "Create Signature");
        press(d, "Cancel/Exit");
    });
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_TRUE(was_shown("You seem to have forgotten to select a valid signer key!"));
    EXPECT_FALSE(file_exists(doc_ + ".ecsg"));
}

TEST_F(SigningDialogs, IdleCloseOnThe31stTick)
{
    // With the short period and no scripted steps, the dialog has to end by itself. It returns 0
    // on tick 31, and the session is no longer logged in.
    signing_idle_period() = 5;
    sign_ellip dialog(nullptr);
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_EQ(dialog.idle_ticks, 31u);
    EXPECT_EQ(logged_in, 0); // disarmed
}

TEST_F(SigningDialogs, CloseBoxWaitsForThePrecalculation)
{
    {
        // The inner block destroys the dialog before the message is looked for, so a message shown
        // during destruction counts as well.
        sign_ellip dialog(nullptr);
        EXPECT_TRUE(dialog.precalc.started());
        when_modal([&](wxDialog* d) { close_box(d); });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_TRUE(was_shown("Obsolete Precalculation thread still running"));
}

TEST_F(SigningDialogs, VerifyProvesPicksImportsStoresAndLoadsDomains)
{
    sign_doc("sha2");
    const ell_pubkey& signer = signer_;
    // The signer's key is exported to a file first, so the import step later brings in the same
    // key that made the signature.
    const std::string pell = dir_.file("signer.pell");
    ASSERT_EQ(export_stored_pubkey(signer, wxString(pell)), 1);

    elliptic_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        pick_signer();
        press(d, "ID_BUTTON2"); // "Get Stored Pubkey"
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL2"), "signer_1");
        EXPECT_EQ(default_pubkey_name, "signer_1");
        choose({doc_});
        press(d, "ID_BUTTON1"); // "Select File to Prove"
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL9"), wxString(doc_ + ".ecsg"));
        press(d, "ID_BUTTON6"); // "Prove ECCS Signature"
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL8"), "Signature Verified");

        // One letter changes, "g" to "G", and the length stays the same. The key and the signature
        // file are untouched, so the rejection comes from the content alone.
        write_bytes(doc_, "We agree on everythinG.\n");
        press(d, "ID_BUTTON6");
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL8"), "Signature rejected");

        // Importing a key withdraws the verdict, even though this file holds the signer's own key.
        choose({pell});
        press(d, "ID_BUTTON4"); // "Import Pubkey from file"
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL8"), "Not evaluated yet");

        shown.clear();
        press(d, "ID_BUTTON3"); // "Add key to local storage": the ID is in use or no list
        EXPECT_FALSE(shown.empty());

        // An empty answer is a cancelled chooser. It must produce no message and leave the domain
        // field as it was.
        choose({});
        shown.clear();
        press(d, "ID_BUTTON7"); // "New System Domain", cancelled
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL7"), cur_domain.name);

        wxWindow* field = find_named(d, "ID_TEXTCTRL1");
        drop(field, {wxString(doc_), wxString(pell)});
        EXPECT_TRUE(was_shown("Can only enter single filename here."));
        drop(field, {wxString(dir_.file("none"))});
        EXPECT_TRUE(was_shown("File does not exist\nDrop rejected!"));
        // The key file exists, so the drop is accepted and its signature path is filled in, but no
        // such signature file was written. The dialog therefore reports that verification is not
        // possible.
        drop(field, {wxString(pell)});
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL9"), wxString(pell + ".ecsg"));
        EXPECT_TRUE(was_shown("Verification not possible."));
        press(d, "ID_BUTTON5"); // "Cancel/Exit"
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

// The document stays exactly as signed, so the rejection comes from the hash named in the
// signature and not from altered content. The message must name that hash, and "Verified!" must
// not appear at any point.
TEST_F(SigningDialogs, ASignatureNamingAHashThatBindsNothingIsNeverVerified)
{
    // A one-block document signed under "Tolvas_b": its value is the document itself.
    sign_doc("Tolvas_b");
    elliptic_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        take_signer_and_document(d);
        shown.clear();
        press(d, "ID_BUTTON6");
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL8"), "Signature rejected");
        press(d, "ID_BUTTON5");
    });
    dialog.ShowModal();
    EXPECT_TRUE(was_shown("\"Tolvas_b\" cannot prove a document"));
    EXPECT_FALSE(was_shown("Verified!"));
}

TEST_F(SigningDialogs, ASecondCheckShowsNoOldVerdictBesideItsMessages)
{
    sign_doc("sha2");
    elliptic_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    std::vector<std::string> beside; // the verdict field while each message is up
    when_modal([&](wxDialog* d) {
        take_signer_and_document(d);
        press(d, "ID_BUTTON6");
        ASSERT_EQ(field_text(d, "ID_TEXTCTRL8"), "Signature Verified");
        write_bytes(doc_, "We agree on nothing.\n");
        // Set only after the first check has passed, so that check's messages are not recorded.
        // The callback reads the verdict field at the moment a message appears, which a look at
        // the field after the press could not reveal.
        on_shown = [&](const std::string& t) {
            if (t.find("Rejected!") != std::string::npos || t.find("Make sure you trust") != std::string::npos)
                beside.push_back(field_text(d, "ID_TEXTCTRL8").utf8_string());
        };
        press(d, "ID_BUTTON6");
        // The callback refers to d and to the local vector, so it is removed before the dialog
        // closes and the test ends.
        on_shown = nullptr;
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL8"), "Signature rejected");
        press(d, "ID_BUTTON5");
    });
    dialog.ShowModal();
    // Exactly two entries prove that both messages came up and that the field was already reset
    // for each. A leftover "Signature Verified" would appear here as an entry.
    EXPECT_EQ(beside, (std::vector<std::string>{"Not evaluated yet", "Not evaluated yet"}));
}

TEST_F(SigningDialogs, BeforeAnySettingsTheDialogsOpenOnTheFirstStoredKeyAndSha512)
{
    // Both stored keys share one scalar and differ only in ID, so the ID field is what shows which
    // one was loaded.
    const ell_privkey first(cur_privkey);
    ell_privkey second(cur_privkey);
    second.id = "signer_2";
    std::unique_ptr<key_store> store = store_of_keys({&first, &second});
    const ell_privkey startup(startup_key_scalar, cur_domain, startup_key_label, startup_key_label);
    // An empty or unknown remembered name falls back to the first stored key, and a stored name
    // wins: "gone" opens "signer_1", while "signer_2" opens itself.
    const struct {
        const char* remembered;
        const char* opened; // the key ID the dialogs show
    } rows[] = {{"", "signer_1"}, {"gone", "signer_1"}, {"signer_2", "signer_2"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remembered);
        // Each row starts again from the placeholder keys. Otherwise a key loaded by the previous
        // row could pass for one loaded by this row.
        cur_privkey.assign(startup);
        cur_pubkey = ell_pubkey();
        default_privkey_name = row.remembered;
        default_pubkey_name = std::string("pub_") + row.remembered;
        // With -1 no hash is remembered, and the dialog must then select "skein(1024 bit)" by
        // itself.
        default_hash_index = -1;
        shown.clear();
        {
            sign_ellip dialog(nullptr);
            ASSERT_TRUE(dialog.built());
            EXPECT_EQ(field_text(&dialog, "key id"), row.opened);
            auto* hash = dynamic_cast<wxChoice*>(find_named(&dialog, "hash"));
            ASSERT_NE(hash, nullptr);
            EXPECT_EQ(hash->GetStringSelection(), "skein(1024 bit)"); // a new user's default
            EXPECT_EQ(hash->GetCount(), unsigned(sign_hash_count));
            // This dialog is never run modally, so no button or close box ends the precalculation;
            // the test stops it before the dialog is destroyed.
            dialog.precalc.stop();
        }
        // Opening the dialog also corrects the remembered name: after the row "gone" it holds
        // "signer_1".
        EXPECT_EQ(default_privkey_name, row.opened);
        {
            elliptic_verify dialog(nullptr);
            ASSERT_TRUE(dialog.built());
            EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL2"), std::string("pub_") + row.opened);
        }
        EXPECT_FALSE(was_shown("not found")) << shown.size();
        EXPECT_FALSE(was_shown("Could not load")) << shown.size();
    }

    // Nothing stored: the placeholder stays, without a word.
    store.reset();
    key_store empty("  ", "  ", "  ", "  ");
    cur_privkey.assign(startup);
    cur_pubkey = ell_pubkey();
    // Only the private name is cleared. The public one still holds "pub_signer_2" from the last
    // row, so the verification dialog meets a remembered name that the empty store does not have.
    default_privkey_name = "";
    shown.clear();
    {
        sign_ellip dialog(nullptr);
        EXPECT_EQ(field_text(&dialog, "key id"), startup_key_label);
        dialog.precalc.stop();
    }
    {
        elliptic_verify dialog(nullptr);
        EXPECT_EQ(field_text(&dialog, "ID_TEXTCTRL2"), "Trivial");
    }
    EXPECT_FALSE(was_shown("not found"));
    EXPECT_FALSE(was_shown("Could not load"));
}

TEST_F(SigningDialogs, VeryUnusualQuestionClosedChangesNothing)
{
    // The content only has to make a signature file that can be chosen; this test never presses
    // the button that would check it.
    write_bytes(doc_ + ".ecsg", "Domnam: p256r1\n r: 1\n s: 1 \nHash: sha2 ");
    elliptic_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        const wxString unusual = "Do you really want to verify a signature of\na signature file or a timestamp "
                                 "?\nThis would be very unusual!";
        // Choosing a ".ecsg" file raises the question. Closing it abandons the choice and both
        // fields stay empty. Answering no takes the file as the signature instead:
        // "contract.txt.ecsg" goes into the signature field and "contract.txt" into the document
        // field.
        choose({doc_ + ".ecsg"});
        user_->closed(unusual);
        press(d, "ID_BUTTON1");
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL1"), "");
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL9"), "");
        choose({doc_ + ".ecsg"});
        user_->no(unusual);
        press(d, "ID_BUTTON1");
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL1"), wxString(doc_));
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL9"), wxString(doc_ + ".ecsg"));
        press(d, "ID_BUTTON5");
    });
    dialog.ShowModal();
}

// Cancelled choosers say nothing: no "Rejecting key!" for a key file never
// chosen, no "No file selected" for the files to sign.
TEST_F(SigningDialogs, CancelledChoosersSayNothing)
{
    shown.clear();
    set_message_sink(recording_sink());
    // Two cancelled answers, one for each chooser button pressed below.
    choose({}, 2);
    {
        elliptic_verify dialog(nullptr);
        ASSERT_TRUE(dialog.built());
        when_modal([&](wxDialog* d) {
            // Opening the dialog may already have put a key in the field, so its text is noted
            // first and compared after the cancelled import.
            const wxString key = field_text(d, "ID_TEXTCTRL2");
            shown.clear(); // what the opening said
            press(d, "ID_BUTTON4"); // "Import Pubkey from file"
            press(d, "ID_BUTTON1"); // "Select File to Prove"
            EXPECT_TRUE(shown.empty()) << shown.front();
            EXPECT_EQ(field_text(d, "ID_TEXTCTRL2"), key);
            EXPECT_EQ(field_text(d, "ID_TEXTCTRL1"), "");
            press(d, "ID_BUTTON5");
        });
        dialog.ShowModal();
    }
}

TEST_F(SigningDialogs, FailedGuardBuildsNothing)
{
    logged_in = 0;
    // A login dialog that returns 0 is a failed login. The dialog under test then reports that it
    // was not built, and the public key stays the default one.
    set_login_dialog([] { return 0; });
    elliptic_verify dialog(nullptr);
    EXPECT_FALSE(dialog.built());
    EXPECT_EQ(cur_pubkey.id, "Trivial"); // no key loaded under the filler key
    // The login hook and quit_requested are globals that TearDown does not touch, so they are
    // reset here to keep them from later tests.
    set_login_dialog(nullptr);
    quit_requested = 0;
}

} // namespace

// A verdict shown beside a file, signature or key it was not made for is a
// wrong result: a keystroke in any input field takes it away.
TEST_F(SigningDialogs, TypingInAnyInputClearsTheVerdict)
{
    sign_doc("sha2");
    elliptic_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        take_signer_and_document(d);
        // file, signature, key ID, holder, key domain, Ax, Ay
        for (const char* input : {"ID_TEXTCTRL1", "ID_TEXTCTRL9", "ID_TEXTCTRL2", "ID_TEXTCTRL3", "ID_TEXTCTRL4",
                                  "ID_TEXTCTRL5", "ID_TEXTCTRL6"}) {
            auto* f = dynamic_cast<wxTextCtrl*>(find_named(d, input));
            ASSERT_NE(f, nullptr) << input;
            const wxString was = f->GetValue();
            // Checked anew in each round, because the edit of the previous round took the verdict
            // away. The ASSERT makes sure there is a verdict to clear.
            press(d, "ID_BUTTON6");
            ASSERT_EQ(field_text(d, "ID_TEXTCTRL8"), "Signature Verified") << input;
            f->SetValue(was + "x"); // as a keystroke does: with its text event
            EXPECT_EQ(field_text(d, "ID_TEXTCTRL8"), "Not evaluated yet") << input;
            // The original text has to return before the next field's turn, or the next check
            // would run on a wrong path or key and not verify.
            f->SetValue(was);
        }
        press(d, "ID_BUTTON5");
    });
    dialog.ShowModal();
}

// A document path typed into the field proves as a chosen one does: its
// ".ecsg" is taken from beside it.
TEST_F(SigningDialogs, ATypedDocumentPathProvesAsAChosenOne)
{
    sign_doc("sha2");
    elliptic_verify dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    when_modal([&](wxDialog* d) {
        pick_signer();
        press(d, "ID_BUTTON2");
        // Only the document field is filled and no chooser runs, so the signature path can come
        // only from what the dialog does with the typed text. It must be there once the check has
        // run.
        dynamic_cast<wxTextCtrl*>(find_named(d, "ID_TEXTCTRL1"))->SetValue(wxString(doc_));
        press(d, "ID_BUTTON6");
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL9"), wxString(doc_ + ".ecsg"));
        EXPECT_EQ(field_text(d, "ID_TEXTCTRL8"), "Signature Verified");
        press(d, "ID_BUTTON5");
    });
    dialog.ShowModal();
}
