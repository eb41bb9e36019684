// The signing, verification, encipher and decipher dialogs against GnuPG 1.4
// and 2.2, pressed through their named buttons.
#include "core/messages.h"
#include "filecipher/globals.h"
#include "gnupg/dialogs/gnupg_sign.h"
#include "gnupg/dialogs/gpg_dec_dialog.h"
#include "gnupg/dialogs/gpg_enc_dialog.h"
#include "gnupg/dialogs/gpg_verify.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_doccmds.h"
#include "gnupg/gpg_keylist.h"
#include "gnupg/gpg_runner.h"
#include "hashing/globals.h"
#include "tests/gnupg/fake_programs.h"
#include "tests/gnupg/gui/gpg_dialog_fixture.h"
#include "tests/support/gui_util.h"

#include <chrono>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

namespace {

// Each test of this fixture runs twice, with parameter 0 for GnuPG 1 and 1 for GnuPG 2; f() gives
// the program and the keys of that flavour.
class gpg_doc_dialogs : public gpg_dialogs {
protected:
    // A document with alice's signature beside it (".sig"), alice the
    // selected public key; empty when signing failed.
    std::string paper_signed_by_alice()
    {
        std::string doc = dir.file("paper.txt");
        write_bytes(doc, "signed words\n");
        {
            // The typist answers the passphrase request that signing opens, and lives only for
            // that call, so it cannot answer a later request.
            pw_typist typist(f().alice.passphrase);
            if (!gpg_sign_detached(f().alice.id, wxString::FromUTF8(doc), wxString::FromUTF8(doc + ".sig")))
                return std::string();
        }
        // The index below refers to pub_keyids, so the listing is made anew before the key is
        // looked up.
        get_pubkeylist();
        sel_pub_index = index_of_key(pub_keyids, f().alice.id);
        return doc;
    }
};

INSTANTIATE_TEST_SUITE_P(both, gpg_doc_dialogs, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param ? "gnupg2" : "gnupg1"; });

// The tests keep paths as UTF-8 std::string for file access, while the dialogs and the GnuPG calls
// take wxString.
wxString wx(const std::string& s)
{
    return wxString::FromUTF8(s.c_str());
}

// The closing-timer ticks the dialog gets while it is modal: a dialog that
// ends itself does so on the first one.
int modal_ticks(wxDialog& dlg)
{
    int ticks = 0;
    // A handler bound at run time is called before the dialog's event table, so each tick is
    // counted before the dialog can end itself on it. Without Skip the dialog would not get the
    // tick and would stay open.
    dlg.Bind(wxEVT_TIMER, [&ticks](wxTimerEvent& e) {
        ++ticks;
        e.Skip(); // on to the dialog's own handler
    });
    EXPECT_EQ(dlg.ShowModal(), 0);
    return ticks;
}

} // namespace

TEST_P(gpg_doc_dialogs, sign_fills_signs_overwrites_and_refuses)
{
    std::string doc = dir.file("letter.txt"), other = dir.file("other.txt");
    write_bytes(doc, "dear reader\n");
    write_bytes(other, "another text\n");
    // A signature file that is no signature, for the file typed by hand near the end: signing must
    // replace it, and GnuPG must then accept the result.
    write_bytes(other + ".sig", "kept");
    sel_priv_index = 0;
    // Built before the test fetches the listing, so the dialog has to get the private keys for
    // itself. The test's own call serves the comparisons below.
    gnupg_sign dlg(nullptr);
    get_privkeylist();
    int alice = index_of_key(priv_keyids, f().alice.id);
    ASSERT_GE(alice, 0);
    EXPECT_EQ(text_of(&dlg, "keyid")->GetValue(), priv_keyids[0]);
    EXPECT_EQ(text_of(&dlg, "keyinfo")->GetValue(), priv_keylines[0]);
    EXPECT_FALSE(text_of(&dlg, "signature")->IsEnabled());
    // The preset is key 0, which need not be alice. Her ID is typed in so that her passphrase is
    // the right one.
    text_of(&dlg, "keyid")->SetValue(f().alice.id);

    // Queued before the press, because the selector is asked while the button's handler runs.
    user->file(wx(doc));
    ASSERT_TRUE(press(&dlg, "select_file"));
    ASSERT_EQ(user->asked().size(), 1u);
    EXPECT_EQ(user->asked()[0].text, "Open a file for signing");
    EXPECT_EQ(user->asked()[0].file.folder, docpath);
    EXPECT_EQ(text_of(&dlg, "document")->GetValue(), wx(doc));
    EXPECT_EQ(text_of(&dlg, "signature")->GetValue(), wx(doc + ".sig"));
    // The folder of the chosen file is remembered. The next selector opens there, as checked
    // further down, and no longer in docpath.
    EXPECT_EQ(last_doc_dir, wx(dir.path()));

    {
        pw_typist typist(f().alice.passphrase);
        ASSERT_TRUE(press(&dlg, "sign"));
        // At least once, since GnuPG may ask more than once for one signature.
        EXPECT_GE(typist.times, 1);
    }
    EXPECT_TRUE(shown("GnuPG detached signature created."));
    int status = -1;
    // The dialog's message alone proves little, so GnuPG itself checks the signature; status 0
    // means it is good.
    run({"--verify", wx(doc + ".sig"), wx(doc)}, &status);
    EXPECT_EQ(status, 0);
    // A second run replaces the signature.
    write_bytes(doc + ".sig", "spoiled");
    {
        pw_typist typist(f().alice.passphrase);
        press(&dlg, "sign");
    }
    run({"--verify", wx(doc + ".sig"), wx(doc)}, &status);
    EXPECT_EQ(status, 0);

    // The selector cancelled, then a missing document: messages, fields kept.
    notes.clear();
    press(&dlg, "select_file");
    EXPECT_TRUE(shown("file to gnupg-sign does not exist!\nDo Nothing."));
    EXPECT_EQ(user->asked().back().file.folder, wx(dir.path()));
    text_of(&dlg, "document")->SetValue(wx(dir.file("missing.txt")));
    press(&dlg, "sign");
    EXPECT_TRUE(shown("file to sign does not exist!\nDo Nothing."));
    // Neither refusal touches the signature field, which still names the first document's file.
    EXPECT_EQ(text_of(&dlg, "signature")->GetValue(), wx(doc + ".sig"));

    // A document typed by hand is signed into its own ".sig", never into the
    // signature proposed for the file chosen before.
    std::string before = read_bytes(doc + ".sig");
    text_of(&dlg, "document")->SetValue(wx(other));
    {
        pw_typist typist(f().alice.passphrase);
        press(&dlg, "sign");
    }
    EXPECT_EQ(text_of(&dlg, "signature")->GetValue(), wx(other + ".sig"));
    EXPECT_EQ(read_bytes(doc + ".sig"), before);
    run({"--verify", wx(other + ".sig"), wx(other)}, &status);
    EXPECT_EQ(status, 0);

    // A wrong passphrase switches GnuPG off and ends the dialog with 0.
    {
        pw_typist typist("not the passphrase");
        // The press has to happen inside the modal loop here, because the failed run is what ends
        // the dialog.
        when_modal([](wxDialog* d) { press(d, "sign"); });
        EXPECT_EQ(dlg.ShowModal(), 0);
    }
    // This failure writes "none" without the trailing space that the version choice uses, so the
    // two strings do not compare equal.
    EXPECT_EQ(gpg_prefix, "none");
    EXPECT_TRUE(shown_start("Invoking GnuPG failed\n disabling "));
}

TEST_P(gpg_doc_dialogs, sign_exit_other_key_and_empty_listing)
{
    {
        gnupg_sign dlg(nullptr);
        get_privkeylist();
        int bob = index_of_key(priv_keyids, f().bob.id);
        // Another key through the private-key dialog; cancelling it keeps the fields.
        when_modal([&](wxDialog* d) {
            list_of(d)->SetSelection(bob);
            press(d, "ID_BUTTON4");
        });
        press(&dlg, "other_key");
        EXPECT_EQ(text_of(&dlg, "keyid")->GetValue(), f().bob.id);
        EXPECT_EQ(text_of(&dlg, "keyinfo")->GetValue(), priv_keylines[bob]);
        // The second visit is closed without a choice, and bob stays in the fields.
        when_modal([&](wxDialog* d) { close_box(d); });
        press(&dlg, "other_key");
        EXPECT_EQ(text_of(&dlg, "keyid")->GetValue(), f().bob.id);
        when_modal([](wxDialog* d) { press(d, "exit"); });
        EXPECT_EQ(dlg.ShowModal(), 1);
    }
    // A remembered selection outside the listing leaves the key empty, and
    // "Do Sign" says so instead of reading past the keys.
    sel_priv_index = 7;
    {
        std::string doc = dir.file("d.txt");
        write_bytes(doc, "d");
        gnupg_sign dlg(nullptr);
        EXPECT_TRUE(text_of(&dlg, "keyid")->GetValue().empty());
        EXPECT_TRUE(text_of(&dlg, "keyinfo")->GetValue().empty());
        text_of(&dlg, "document")->SetValue(wx(doc));
        press(&dlg, "sign");
        EXPECT_TRUE(shown("No key selected!"));
        EXPECT_FALSE(file_exists(doc + ".sig"));
        // A missing key is refused before GnuPG is called, so it does not switch GnuPG off as a
        // wrong passphrase does.
        EXPECT_EQ(gpg_prefix, f().word + " ");
        when_modal([](wxDialog* d) { close_box(d); });
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    }
    // The new home has no keys, so the listing comes back empty while the dialog is built.
    switch_to_new_home();
    notes.clear();
    gnupg_sign dlg(nullptr);
    EXPECT_TRUE(shown("Error, got empty keylist!\ncannot sign, aborting"));
    EXPECT_TRUE(dlg.closing);
    // The constructor only marks the dialog as closing. Its timer ends it on the first tick, once
    // ShowModal runs.
    EXPECT_EQ(modal_ticks(dlg), 1);
}

TEST_P(gpg_doc_dialogs, verify_proposes_signatures_and_colours_the_verdict)
{
    // Also makes alice the selected public key, which is why her ID stands in the key field of the
    // new dialog.
    const std::string doc = paper_signed_by_alice();
    ASSERT_FALSE(doc.empty());
    // Looked up while pub_keyids is fresh, for choosing bob as the presumed signer later.
    int bob = index_of_key(pub_keyids, f().bob.id);
    gpg_verify dlg(nullptr);
    wxTextCtrl* status = text_of(&dlg, "status");
    EXPECT_EQ(status->GetValue(), "Undetermined");
    EXPECT_EQ(status->GetBackgroundColour(), dlg.neutral_colour);
    EXPECT_EQ(text_of(&dlg, "keyid")->GetValue(), f().alice.id);

    user->file(wx(doc));
    notes.clear();
    press(&dlg, "select_document");
    EXPECT_EQ(user->asked().back().text, "Open a file for gpg verifying");
    EXPECT_EQ(user->asked().back().file.folder, docpath);
    EXPECT_EQ(last_doc_dir, wx(dir.path()));
    EXPECT_TRUE(notes.empty()); // ".sig" beside it: no message
    EXPECT_EQ(text_of(&dlg, "signature")->GetValue(), wx(doc + ".sig"));
    // A newly chosen document takes back any earlier verdict, so the status speaks of the present
    // files only.
    EXPECT_EQ(status->GetValue(), "New Job\nValidity of Signature not determined yet.");

    press(&dlg, "verify");
    EXPECT_EQ(status->GetBackgroundColour(), dlg.good_colour);
    EXPECT_TRUE(status->GetValue().StartsWith("Signature verified!")) << status->GetValue();
    // Typing leaves the verdict as it is.
    text_of(&dlg, "document")->SetValue(wx(doc) + " ");
    text_of(&dlg, "document")->SetValue(wx(doc));
    EXPECT_EQ(status->GetBackgroundColour(), dlg.good_colour);

    // A changed document, then another presumed signer: red.
    write_bytes(doc, "signed words, changed\n");
    press(&dlg, "verify");
    EXPECT_EQ(status->GetBackgroundColour(), dlg.bad_colour);
    // The signed text is restored, so the next rejection can come only from the presumed signer
    // being bob.
    write_bytes(doc, "signed words\n");
    when_modal([&](wxDialog* d) {
        list_of(d)->SetSelection(bob);
        press(d, "ID_BUTTON1");
    });
    press(&dlg, "select_signer");
    EXPECT_EQ(text_of(&dlg, "keyid")->GetValue(), f().bob.id);
    // Choosing another signer sets the verdict back to neutral until the next check.
    EXPECT_EQ(status->GetBackgroundColour(), dlg.neutral_colour);
    press(&dlg, "verify");
    EXPECT_EQ(status->GetBackgroundColour(), dlg.bad_colour);
    EXPECT_TRUE(status->GetValue().StartsWith("Signature rejected!")) << status->GetValue();

    // Only ".asc" beside the document; then nothing beside it.
    std::string doc2 = dir.file("second.txt"), doc3 = dir.file("third.txt");
    write_bytes(doc2, "2");
    write_bytes(doc2 + ".asc", "armoured");
    write_bytes(doc3, "3");
    notes.clear();
    user->file(wx(doc2));
    press(&dlg, "select_document");
    // Exactly one message: the dialog first looks for second.txt.sig, does not find it and takes
    // second.txt.asc.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "Couldn't find standard sig-file.\nfound and inserted candidate for asc representation ...");
    EXPECT_EQ(notes[0].seconds, 3);
    EXPECT_EQ(text_of(&dlg, "signature")->GetValue(), wx(doc2 + ".asc"));
    user->file(wx(doc3));
    press(&dlg, "select_document");
    EXPECT_EQ(notes.back().text, "Could not find *.sig or *.asc signature file.\nYou must select one manually!");
    EXPECT_EQ(notes.back().seconds, 10);
    // With no candidate beside third.txt the field is not cleared and still names the signature of
    // second.txt.
    EXPECT_EQ(text_of(&dlg, "signature")->GetValue(), wx(doc2 + ".asc"));

    // A signature chosen as the document asks first; capitals do not.
    std::string sub = dir.file("sub");
    mkdir(sub.c_str(), 0700);
    // Two names for the question about signatures: x.ects counts as one and is asked about, while
    // X.SIG in capitals is taken without a question.
    write_bytes(sub + "/x.ects", "t");
    write_bytes(sub + "/X.SIG", "s");
    {
        ask_answer no(false);
        user->file(wx(sub + "/x.ects"));
        press(&dlg, "select_document");
        EXPECT_EQ(no.times, 1);
    }
    // "No" keeps the former document, but the folder of the refused file is already remembered.
    EXPECT_EQ(text_of(&dlg, "document")->GetValue(), wx(doc3));
    EXPECT_EQ(last_doc_dir, wx(sub));
    {
        ask_answer yes(true);
        user->file(wx(sub + "/X.SIG"));
        press(&dlg, "select_document");
        // The yes-answerer is there although no question is expected: a question would be counted
        // instead of blocking the test.
        EXPECT_EQ(yes.times, 0);
        EXPECT_EQ(text_of(&dlg, "document")->GetValue(), wx(sub + "/X.SIG"));
        user->file(wx(sub + "/x.ects"));
        press(&dlg, "select_document");
        EXPECT_EQ(yes.times, 1);
        EXPECT_EQ(text_of(&dlg, "document")->GetValue(), wx(sub + "/x.ects"));
    }

    // A signature chosen through its button resets the status; a missing one is refused.
    press(&dlg, "verify");
    // The verification just before left a verdict, so a neutral colour afterwards comes from
    // choosing the signature.
    user->file(wx(doc + ".sig"));
    press(&dlg, "select_signature");
    EXPECT_EQ(user->asked().back().file.wildcard, "sig file (*.sig)|*.sig|all files(*.*)|*.*");
    EXPECT_EQ(status->GetBackgroundColour(), dlg.neutral_colour);
    text_of(&dlg, "signature")->SetValue(wx(dir.file("gone.sig")));
    notes.clear();
    press(&dlg, "verify");
    EXPECT_TRUE(shown("signature file does not exist!\nDo Nothing."));
    // The file is checked before GnuPG is run, so no verdict is given and the colour stays
    // neutral.
    EXPECT_EQ(status->GetBackgroundColour(), dlg.neutral_colour);

    // A cancelled chooser says nothing and keeps the document.
    const wxString kept = text_of(&dlg, "document")->GetValue();
    notes.clear();
    // Nothing is queued for this selector, so it counts as cancelled.
    press(&dlg, "select_document");
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(text_of(&dlg, "document")->GetValue(), kept);
    when_modal([](wxDialog* d) { press(d, "exit"); });
    EXPECT_EQ(dlg.ShowModal(), 1);
}

TEST_P(gpg_doc_dialogs, a_hung_verification_is_stopped_from_the_busy_window)
{
    const std::string doc = paper_signed_by_alice();
    ASSERT_FALSE(doc.empty());
    gpg_verify dlg(nullptr);
    // Shown without a modal loop, so that it is the one other window the stopper can count while
    // GnuPG hangs.
    dlg.Show();
    text_of(&dlg, "document")->SetValue(wx(doc));
    text_of(&dlg, "signature")->SetValue(wx(doc + ".sig"));
    {
        // This gpg hangs when asked to verify.
        fake_bin hang;
        // The arguments are joined with a space at both ends, so that --verify matches as a whole
        // word wherever it stands: `--verify a.sig a` becomes ` --verify a.sig a ` and hangs.
        // Other calls go on to the real program, named by its full path because the bare name
        // would find this script again.
        hang.script(f().word, std::string("case \" $* \" in *' --verify '*) exec /bin/sleep 1000;; esac\nexec ") +
                                  (f().v2 ? "/usr/bin/gpg" : "/usr/bin/gpg1") + " \"$@\"");
        busy_stopper stopper;
        stopper.arm();
        // Does not return until the run has ended. The stopper's timer fires within it, from the
        // events the runner handles while it waits.
        press(&dlg, "verify");
        EXPECT_EQ(stopper.pressed, 1);
        // The verification dialog waits, painted but taking no input.
        EXPECT_EQ(stopper.others_shown, 1);
        EXPECT_FALSE(stopper.others_enabled);
        EXPECT_TRUE(gpg_process.stopped);
        EXPECT_FALSE(gpg_process.timed_out);
    }
    EXPECT_EQ(shown_busy_window(), nullptr);
    EXPECT_TRUE(shown("GnuPG was stopped"));
    // A stopped check counts as a failed one: the status turns red and does not stay undetermined.
    EXPECT_EQ(text_of(&dlg, "status")->GetBackgroundColour(), dlg.bad_colour);
    EXPECT_TRUE(dlg.IsEnabled());
    // The same dialog verifies once GnuPG answers again.
    press(&dlg, "verify");
    // With hang gone, PATH leads to the real program again; the dialog itself needed no reset.
    EXPECT_EQ(text_of(&dlg, "status")->GetBackgroundColour(), dlg.good_colour);
    dlg.Hide();
}

TEST_P(gpg_doc_dialogs, verify_and_encipher_end_themselves_without_public_keys)
{
    switch_to_new_home();
    {
        gpg_verify dlg(nullptr);
        EXPECT_TRUE(shown("Flawed installation of GnuPG\nno public keys found!\n must create one first\ndirectly in GnuPG"));
        // The verification dialog, too, can end only once it is modal, and does so on its first
        // tick.
        EXPECT_EQ(modal_ticks(dlg), 1);
    }
    gpg_enc_dialog dlg(nullptr);
    EXPECT_TRUE(dlg.closing);
    EXPECT_EQ(dlg.ShowModal(), 0);
}

TEST_P(gpg_doc_dialogs, encipher_proposes_refuses_existing_and_deciphers_with_gpg)
{
    std::string sub = dir.file("plain");
    mkdir(sub.c_str(), 0700);
    std::string doc = sub + "/numbers.bin", bytes = std::string(50000, 'n') + "\x00\x01\xfe\xff";
    write_bytes(doc, bytes);
    get_pubkeylist();
    // The encipher dialog takes its first recipient from this index, so it is set before the
    // dialog is built.
    sel_pub_index = index_of_key(pub_keyids, f().alice.id);
    gpg_enc_dialog dlg(nullptr);
    EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL4")->GetValue(), f().alice.id);
    EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL5")->GetValue(), pub_keylines[sel_pub_index]);

    // No answer is queued yet. The selector is still asked, which shows the folder it starts from,
    // but nothing else follows.
    press(&dlg, "ID_BUTTON5"); // cancelled: nothing
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(user->asked().back().file.folder, cryptpath);
    user->file(wx(doc));
    press(&dlg, "ID_BUTTON5");
    EXPECT_EQ(user->asked().back().text, "Select a file to encipher");
    EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL2")->GetValue(), wx(doc));
    // The proposal is the document's name with ".gpg" added, in the same folder.
    EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL1")->GetValue(), wx(doc + ".gpg"));
    EXPECT_EQ(last_cipher_dir, wx(sub));

    press(&dlg, "ID_BUTTON3");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].text.StartsWith("encoding successful\n :-))\n\n")) << notes[0].text;
    EXPECT_EQ(notes[0].seconds, 6);
    std::string back = dir.file("back.bin");
    // The plaintext is recovered by GnuPG directly and not by the decipher dialog, so an error
    // shared by both dialogs could not hide. Descriptor 0 is standard input, where run_with_input
    // puts the passphrase.
    EXPECT_EQ(run_with_input({"--batch", "--passphrase-fd", "0", "--output", wx(back), "--decrypt",
                              wx(doc + ".gpg")},
                             f().alice.passphrase + "\n"),
              0);
    EXPECT_EQ(read_bytes(back), bytes);

    // The same cipher name again, and choosing the file again: refused.
    std::string cipher_before = read_bytes(doc + ".gpg");
    notes.clear();
    press(&dlg, "ID_BUTTON3");
    EXPECT_TRUE(shown("Cipher already exists\nPlease change cipher name before enciphering!"));
    EXPECT_EQ(read_bytes(doc + ".gpg"), cipher_before);
    notes.clear();
    user->file(wx(doc));
    press(&dlg, "ID_BUTTON5");
    EXPECT_EQ(user->asked().back().file.folder, wx(sub));
    // Choosing the file warns as early as the selection, yet the name is filled in so that the
    // user can edit it.
    EXPECT_TRUE(shown("Cipher already exists\nPlease change cipher name before enciphering!"));
    EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL1")->GetValue(), wx(doc + ".gpg"));

    // The document as its own cipher, and an empty name: refused, document intact.
    for (const wxString& name : {wx(doc), wxString()}) {
        // The document's own name would overwrite the plaintext. Both names get a single message
        // ending in "Do Nothing.", before any output is written.
        text_of(&dlg, "ID_TEXTCTRL1")->SetValue(name);
        notes.clear();
        press(&dlg, "ID_BUTTON3");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_TRUE(notes[0].text.EndsWith("Do Nothing."));
    }
    EXPECT_EQ(read_bytes(doc), bytes);

    // A recipient GnuPG does not hold: GnuPG's own lines follow the failure.
    text_of(&dlg, "ID_TEXTCTRL1")->SetValue(wx(doc + ".x.gpg"));
    text_of(&dlg, "ID_TEXTCTRL4")->SetValue("0123456789ABCDEF");
    notes.clear();
    press(&dlg, "ID_BUTTON3");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].text.StartsWith("encoding not successful\n 8-0\n\n"));
    // Longer than the fixed text, so something of GnuPG's output was added to it.
    EXPECT_GT(notes[0].text.length(), wxString("encoding not successful\n 8-0\n\n").length());
    EXPECT_EQ(notes[0].seconds, 12);
    EXPECT_FALSE(file_exists(doc + ".x.gpg"));

    // Another recipient through the public-key dialog.
    int bob = index_of_key(pub_keyids, f().bob.id);
    // A double click takes the key at once, without a button of the key dialog.
    when_modal([&](wxDialog* d) { double_click(list_of(d), bob); });
    press(&dlg, "ID_BUTTON6");
    EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL4")->GetValue(), f().bob.id);
    when_modal([](wxDialog* d) { press(d, "ID_BUTTON1"); });
    EXPECT_EQ(dlg.ShowModal(), 1);
}

TEST_P(gpg_doc_dialogs, decipher_proposes_asks_before_replacing_and_reports)
{
    std::string doc = dir.file("memo.txt"), cipher = dir.file("memo.txt.gpg");
    std::string bytes = "memo for the file\n" + std::string(3000, 'm');
    write_bytes(doc, bytes);
    wxString lines;
    ASSERT_TRUE(gpg_encipher(f().alice.id, wx(doc), wx(cipher), lines));
    // With the plaintext gone, the first deciphering has nothing to replace, and the bytes read
    // later can come only from the cipher.
    unlink(doc.c_str());

    gpg_dec_dialog dlg(nullptr);
    notes.clear();
    // The fields are empty and the selector is cancelled, so there is no file to work on.
    press(&dlg, "ID_BUTTON2");
    EXPECT_TRUE(shown("file to decipher does not exist!\nDo Nothing."));
    user->file(wx(cipher));
    press(&dlg, "ID_BUTTON2");
    EXPECT_EQ(user->asked().back().text, "Open a file to decipher");
    EXPECT_EQ(user->asked().back().file.default_ext, "gpg|");
    EXPECT_EQ(user->asked().back().file.wildcard, "gpg cipher (*.gpg)|*.gpg|all files(*)|*");
    EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL3")->GetValue(), wx(cipher));
    // The name is the cipher's without its ".gpg": memo.txt.gpg gives memo.txt.
    EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL6")->GetValue(), wx(doc));
    EXPECT_EQ(last_cipher_dir, wx(dir.path()));

    {
        pw_typist typist(f().alice.passphrase);
        // Stands by to count a question about replacing a file; none may come while memo.txt is
        // absent.
        ask_answer yes(true);
        press(&dlg, "ID_BUTTON4");
        EXPECT_EQ(yes.times, 0);
    }
    EXPECT_TRUE(shown("GnuPG Cipher decoded."));
    EXPECT_EQ(read_bytes(doc), bytes);

    // The plaintext is there now: "No" keeps it and runs nothing.
    write_bytes(doc, "edited since");
    {
        pw_typist typist(f().alice.passphrase);
        ask_answer no(false);
        press(&dlg, "ID_BUTTON4");
        EXPECT_EQ(no.times, 1);
        // The question comes before GnuPG is started, so after "No" no passphrase is asked for.
        EXPECT_EQ(typist.times, 0);
    }
    EXPECT_EQ(read_bytes(doc), "edited since");

    // A wrong passphrase: "Bad Passphrase", then "Could not decode"; the file stays.
    notes.clear();
    {
        pw_typist typist("not the passphrase");
        // This time the replacement is allowed, and the old file still survives because the
        // passphrase is wrong.
        ask_answer yes(true);
        press(&dlg, "ID_BUTTON4");
    }
    // Asserted before indexing: size() is unsigned, and size() - 2 would wrap round to a huge
    // index with fewer than two messages.
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[notes.size() - 2].text, "Bad Passphrase");
    EXPECT_EQ(notes.back().text, "Could not decode");
    EXPECT_EQ(notes.back().seconds, 10);
    EXPECT_EQ(read_bytes(doc), "edited since");

    // The cipher as its own plaintext is refused.
    text_of(&dlg, "ID_TEXTCTRL6")->SetValue(wx(cipher));
    notes.clear();
    press(&dlg, "ID_BUTTON4");
    EXPECT_TRUE(shown("The plaintext would replace the cipher!\nDo Nothing."));
    when_modal([](wxDialog* d) { press(d, "ID_BUTTON3"); });
    EXPECT_EQ(dlg.ShowModal(), 0);
}

TEST_P(gpg_doc_dialogs, a_failed_session_guard_closes_before_the_key_dialog)
{
    int asked = 0;
    // A guard that refuses and counts how often it is asked.
    set_gpg_session_guard([&asked] {
        ++asked;
        return false;
    });
    // Would close the key dialog if it did appear, so that a failure shows as a count and not as a
    // test that hangs.
    auto_answer key_dialog("gpg_add_pub", [](wxDialog* d) { d->EndModal(1); });
    {
        gpg_verify dlg(nullptr);
        when_modal([](wxDialog* d) { press(d, "select_signer"); });
        // The dialog ends itself with the cancel result, though no one closed it: the refused
        // guard does that in place of opening the key dialog.
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    }
    {
        gpg_enc_dialog dlg(nullptr);
        when_modal([](wxDialog* d) { press(d, "ID_BUTTON6"); });
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    }
    // The guard refers to the local counter, so it has to be removed before the test returns.
    set_gpg_session_guard(nullptr);
    // One question for each of the two dialogs; building and showing them asks none.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(key_dialog.times, 0);
}

// "Stop" in a hung listing of the private keys while the signing dialog is
// built: said once ("GnuPG was stopped"), not followed by the listing's, the
// key list's and the dialog's own failures. Once that action has ended,
// messages are shown again.
TEST_P(gpg_doc_dialogs, a_stopped_key_listing_is_said_once)
{
    {
        fake_bin hang;
        // Hangs on -K, the listing of private keys, and passes other calls to the real program by
        // its full path.
        hang.script(f().word, std::string("case \" $* \" in *' -K '*) exec /bin/sleep 1000;; esac\nexec ") +
                                  (f().v2 ? "/usr/bin/gpg" : "/usr/bin/gpg1") + " \"$@\"");
        // Armed before the dialog exists, because the hung listing runs inside the dialog's
        // constructor.
        busy_stopper stopper;
        stopper.arm();
        notes.clear();
        gnupg_sign dlg(nullptr);
        EXPECT_EQ(stopper.pressed, 1);
        EXPECT_TRUE(gpg_process.stopped);
        EXPECT_TRUE(dlg.closing);
        // The exact count is the point: later failures caused by the same stop would add more
        // entries.
        ASSERT_EQ(notes.size(), 1u) << notes.back().text;
        EXPECT_EQ(notes[0].text, "GnuPG was stopped");
        EXPECT_EQ(dlg.ShowModal(), 0);
    }
    // Handles the events still pending, so that the stopped action is over before the second
    // dialog is built.
    wxTheApp->Yield(true);
    notes.clear();
    gnupg_sign dlg(nullptr); // a listing that works: the dialog is built as ever
    EXPECT_FALSE(dlg.closing);
    // Checks the message path itself: after the stop, texts reach the sink again.
    throwmsg("said again", 1);
    EXPECT_TRUE(shown("said again"));
}

// Paths typed into the fields run what the choosers run: the signature
// found beside a typed document, the cipher name proposed beside a typed
// document, the plaintext name beside a typed cipher.
TEST_P(gpg_doc_dialogs, typed_paths_are_taken_as_chosen_ones)
{
    const std::string doc = paper_signed_by_alice();
    ASSERT_FALSE(doc.empty());
    {
        gpg_verify dlg(nullptr);
        // The signature field is left as it is; pressing "verify" has to find paper.txt.sig beside
        // the typed document before it checks.
        text_of(&dlg, "document")->SetValue(wx(doc));
        press(&dlg, "verify");
        EXPECT_EQ(text_of(&dlg, "signature")->GetValue(), wx(doc + ".sig"));
        EXPECT_EQ(text_of(&dlg, "status")->GetBackgroundColour(), dlg.good_colour);
    }
    std::string sub = dir.file("typed");
    mkdir(sub.c_str(), 0700);
    const std::string plain = sub + "/memo.txt";
    write_bytes(plain, "typed memo\n");
    get_pubkeylist();
    sel_pub_index = index_of_key(pub_keyids, f().alice.id);
    {
        gpg_enc_dialog dlg(nullptr);
        // Set without the selector, so the cipher name can be proposed only when the encipher
        // button is pressed. It becomes memo.txt.gpg and is used in the same press.
        text_of(&dlg, "ID_TEXTCTRL2")->SetValue(wx(plain));
        notes.clear();
        press(&dlg, "ID_BUTTON3");
        EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL1")->GetValue(), wx(plain + ".gpg"));
        EXPECT_TRUE(file_exists(plain + ".gpg"));
        EXPECT_EQ(last_cipher_dir, wx(sub));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_TRUE(notes[0].text.StartsWith("encoding successful")) << notes[0].text;
    }
    // Removed so that deciphering asks nothing about replacing a file, and so that the text read
    // back must come from the cipher.
    unlink(plain.c_str());
    {
        gpg_dec_dialog dlg(nullptr);
        text_of(&dlg, "ID_TEXTCTRL3")->SetValue(wx(plain + ".gpg"));
        // Lives until the end of the block; the deciphering started by the press needs alice's
        // passphrase.
        pw_typist typist(f().alice.passphrase);
        press(&dlg, "ID_BUTTON4");
        // Filled in by the button as well: the typed cipher name without ".gpg".
        EXPECT_EQ(text_of(&dlg, "ID_TEXTCTRL6")->GetValue(), wx(plain));
        EXPECT_EQ(read_bytes(plain), "typed memo\n");
    }
}
