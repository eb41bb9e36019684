/*
 * Changes, exports and certifies keys by running GnuPG, and looks for evidence before it reports
 * success: import counts, a fresh listing after a deletion, the written file after an export,
 * checked signatures after a certification. Successful imports and deletions reread the global key
 * arrays of their side, and the guards for the last key count on those arrays being loaded. The
 * shared gpg_process tells of one run, so its outcome is taken before the next begins.
 */
#include "gnupg/gpg_keycmds.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_detect.h"
#include "gnupg/gpg_keylist.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/gpg_state.h"
#include "gnupg/gpg_status.h"

#include <sys/stat.h>

namespace {

long status_number(const gpg_status& s, size_t i)
{
    // A field that is not a number counts as 0, so a garbled status line does not pass for an
    // imported key.
    long v = 0;
    return s.arg(i).ToLong(&v) ? v : 0;
}

// True means refused, with the message already shown, so callers just return false.
bool refuse_keyid(const wxString& id)
{
    if (gpg_keyid_ok(id))
        return false;
    throwmsg(translated("A key id is 8 to 40 hex digits"), 2);
    return true;
}

// Key ids and fingerprints of every key and subkey in a colon listing.
bool listing_holds(const wxArrayString& lines, const wxString& id)
{
    for (const wxString& line : lines) {
        std::vector<wxString> f = colon_fields(line);
        bool key = f[0] == "sec" || f[0] == "ssb" || f[0] == "pub" || f[0] == "sub";
        // Index 4 is the key id field of a key record, and index 9 the fingerprint in an "fpr"
        // record. Subkey records count too, so a subkey's id also finds its key.
        if (key && f.size() > 4 && gpg_ids_match(f[4], id))
            return true;
        if (f[0] == "fpr" && f.size() > 9 && gpg_ids_match(f[9], id))
            return true;
    }
    return false;
}

// Runs a delete and counts it done only when the key is gone from a fresh
// listing; the side's lists are then read again.
bool delete_and_confirm(const gpg_argv& argv, const wxString& id, bool (*list)(wxArrayString&),
                        int (*refresh)())
{
    wxArrayString in, out, err;
    gpg_run(argv, in, out, err, wxString());
    // Saved before list is called, because the listing may replace what gpg_process holds.
    const bool ran = gpg_process.succeeded();
    wxArrayString after;
    // A failed listing proves nothing: without testing its return value, an empty array would look
    // as if the key were gone.
    if (ran && list(after) && !listing_holds(after, id)) {
        refresh();
        return true;
    }
    if (lines_contain(translated("not found"), err))
        throwmsg(translated("Key not found"), 2);
    return false;
}

// IMPORT_RES: count, no_user_id, imported, imported_rsa, unchanged, n_uids,
// n_subk, n_sigs, n_revoc, sec_read, sec_imported, sec_dups, ...
enum : size_t { res_imported = 2, res_unchanged = 4, res_sec_imported = 10, res_sec_dups = 11 };

bool import_keys(const gpg_argv& argv, const wxArrayString& in, bool secret)
{
    wxArrayString out, err;
    gpg_run(argv, in, out, err, translated("IMPORT_RES"));
    std::vector<gpg_status> st = status_lines(out);
    const gpg_status* res = find_status(st, "IMPORT_RES");
    // The count depends on the side. With "1 0 0 0 1" at the start of IMPORT_RES, a public import
    // finds 0 at index 2 and is no success; the 1 at index 4 then leads to the "already in GnuPG"
    // message below.
    if (res && gpg_process.succeeded() &&
        status_number(*res, secret ? res_sec_imported : res_imported) > 0) {
        if (secret)
            get_privkeylist();
        else
            get_pubkeylist();
        return true;
    }
    if (lines_contain(translated("No such file"), err))
        throwmsg(translated("Keyfile not found"), 2);
    else if (res && status_number(*res, secret ? res_sec_dups : res_unchanged) > 0)
        throwmsg(secret ? translated("private key already in GnuPG")
                        : translated("public key already in GnuPG"),
                 2);
    return false;
}

gpg_argv import_argv()
{
    // Left open at the end: callers append "--" and a path, or nothing, in which case GnuPG reads
    // the key from standard input.
    return {gpg_program(), "--batch", "--status-fd", "1", "--import"};
}

void add_loopback(gpg_argv& argv)
{
    // These are options, so callers must add them before the command and its "--".
    if (gpg_needs_loopback()) {
        argv.push_back("--pinentry-mode");
        argv.push_back("loopback");
    }
}

bool file_not_empty(const wxString& path)
{
    struct stat sb;
    // A directory or a file of zero length does not count as an export.
    return stat(narrow_file_name(path).c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > 0;
}

bool has_control(const wxString& s)
{
    for (wxUniChar c : s)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

bool gpg_import_pubkey(const wxString& path)
{
    gpg_argv argv = import_argv();
    argv.push_back("--");
    argv.push_back(path);
    return import_keys(argv, wxArrayString(), false);
}

bool gpg_import_pubkey_text(const wxString& armored)
{
    wxArrayString in;
    // The whole paste travels as one array element with its line breaks inside. The added break
    // ends the last armour line when the user's selection stopped short of it.
    in.Add(armored.EndsWith("\n") ? armored : armored + "\n");
    return import_keys(import_argv(), in, false);
}

bool gpg_import_privkey(const wxString& path)
{
    gpg_argv argv = import_argv();
    argv.push_back("--");
    argv.push_back(path);
    return import_keys(argv, wxArrayString(), true);
}

bool gpg_delete_pubkey(const wxString& keyid)
{
    if (refuse_keyid(keyid))
        return false;
    wxArrayString secret;
    // Without the secret listing a private part cannot be ruled out, so a failure here stops the
    // deletion.
    if (!gpg_list_secret_raw(secret)) {
        throwmsg(translated("Error, could not get\nprivate key list"), 2);
        return false;
    }
    if (listing_holds(secret, keyid)) {
        throwmsg(translated("will not delete,\nprivate key associated!"), 2);
        return false;
    }
    // The count is that of the array as last read, not of a fresh listing, so the public list must
    // have been loaded before.
    if (pub_keylines.GetCount() == 1) {
        throwmsg(translated("will not delete last public key!"), 2);
        return false;
    }
    return delete_and_confirm(gpg_argv{gpg_program(), "--no-secmem-warning", "--no-tty", "--batch", "--yes",
                                       "--delete-key", "--", keyid},
                              keyid, gpg_list_public_raw, get_pubkeylist);
}

bool gpg_delete_privkey(const wxString& key)
{
    if (refuse_keyid(key))
        return false;
    if (priv_keylines.GetCount() == 1) {
        throwmsg(translated("will not delete last private key!"), 2);
        return false;
    }
    // The lister and the refresher must be those of the secret side: a public listing would still
    // show the key's public part and make a finished deletion look failed.
    return delete_and_confirm(gpg_argv{gpg_program(), "--no-secmem-warning", "--batch", "--no-tty", "--yes",
                                       "--delete-secret-key", "--", key},
                              key, gpg_list_secret_raw, get_privkeylist);
}

bool gpg_export_pubkey(const wxString& path, const wxString& keyid)
{
    if (refuse_keyid(keyid))
        return false;
    wxArrayString in, out, err;
    gpg_run(gpg_argv{gpg_program(), "--batch", "--yes", "-a", "--output", gpg_path_arg(path),
                     "--export", "--", keyid},
            in, out, err, wxString());
    // With --yes an existing file may be overwritten, and an older one could still be lying at
    // path when nothing was exported. The file's size therefore counts only after this text and
    // the exit status have been checked.
    if (lines_contain(translated("nothing exported"), err)) {
        throwmsg(translated("nothing exported"), 2);
        return false;
    }
    return gpg_process.succeeded() && file_not_empty(path);
}

bool gpg_export_privkey(const wxString& path, const wxString& keyid)
{
    if (refuse_keyid(keyid))
        return false;
    wxArrayString in, out, err;
    gpg_argv argv{gpg_program(), "--batch", "--yes"};
    bool v2 = gpg_needs_loopback();
    if (v2) {
        // GnuPG 2 asks for the key's passphrase before it lets a secret key out.
        argv.insert(argv.end(), {"--status-fd", "1", "--no-tty", "--command-fd", "0"});
        add_loopback(argv);
    }
    argv.insert(argv.end(), {"-a", "--output", gpg_path_arg(path), "--export-secret-keys", "--", keyid});
    // The same flag decides the arguments and the runner: with --command-fd 0 GnuPG waits for
    // answers on standard input, and gpg_run_pw is the runner for passphrase questions.
    if (v2)
        gpg_run_pw(argv, in, out, err, wxString());
    else
        gpg_run(argv, in, out, err, wxString());
    if (lines_contain(translated("nothing exported"), err)) {
        throwmsg(translated("nothing exported"), 2);
        return false;
    }
    if (gpg_bad_passphrase(out, err)) {
        throwmsg(translated("Bad Passphrase"), 2);
        return false;
    }
    return gpg_process.succeeded() && file_not_empty(path);
}

bool gpg_make_key(const wxString& name, const wxString& comment, const wxString& email,
                  const wxString& algo, const wxString& length, const wxString& passphrase,
                  const wxString& expiry)
{
    // A line end in a field would add parameters of its own to the block.
    for (const wxString* f : {&name, &comment, &email, &algo, &length, &passphrase, &expiry}) {
        if (has_control(*f)) {
            throwmsg(translated("Key fields must not hold control characters"), 3);
            return false;
        }
    }
    if (passphrase.empty()) {
        throwmsg(translated("A new key needs a passphrase"), 3);
        return false;
    }
    wxArrayString in, out, err;
    gpg_argv argv{gpg_program(), "--no-secmem-warning", "--batch", "--status-fd", "1"};
    if (gpg_needs_loopback()) {
        // GnuPG 2 signs the new key through its agent: the passphrase comes
        // first on standard input, the parameter block after it.
        add_loopback(argv);
        argv.insert(argv.end(), {"--passphrase-fd", "0"});
        in.Add(passphrase + "\n");
    }
    // In batch mode and without a file operand, --gen-key reads the parameter block from standard
    // input.
    argv.push_back("--gen-key");
    // Key-Type has to come first because it opens the parameter block. The RSA branch asks for no
    // subkey.
    if (algo == "RSA") {
        in.Add("Key-Type: RSA\n");
    } else {
        in.Add("Key-Type: DSA\n");
        in.Add("Subkey-Type: ELG-E\n");
        in.Add("Subkey-Length: 1024\n");
    }
    in.Add(translated("Passphrase: ") + passphrase + "\n");
    // This length is the primary key's; the ElGamal subkey keeps its fixed 1024 whatever was
    // chosen.
    in.Add(translated("Key-Length: ") + length + "\n");
    in.Add(translated("Name-Real: ") + name + "\n");
    // An empty comment is left out instead of being sent as a parameter without a value.
    if (!comment.empty())
        in.Add(translated("Name-Comment: ") + comment + "\n");
    in.Add(translated("Name-Email: ") + email + "\n");
    in.Add(translated("Expire-Date: ") + expiry + "\n");
    // Ends the block and has GnuPG make the key from the lines so far, so parameters must be added
    // above it.
    in.Add(translated("%commit\n"));
    in.Add(translated("%echo Done\n"));
    // Key generation has a limit of its own, as finding primes can take far longer than other
    // commands.
    gpg_run(argv, in, out, err, translated("KEY_CREATED"), gpg_keygen_time_limit_ms);
    // The array holds the passphrase, once or twice, so it is wiped before the outcome is judged,
    // on failure as well as success.
    wipe_lines(in);
    // The key arrays are not reread here, unlike after an import; a caller that wants to list the
    // new key must refresh them.
    return gpg_process.succeeded() && has_status(status_lines(out), "KEY_CREATED");
}

bool gpg_key_certified_by(const wxString& keyid, const wxString& signer)
{
    wxArrayString in, out, err;
    gpg_run(gpg_argv{gpg_program(), "--with-colons", "--fixed-list-mode", "--check-sigs", "--",
                     keyid},
            in, out, err, wxString());
    // A failed check is answered like a missing certification.
    if (!gpg_process.succeeded())
        return false;
    for (const wxString& line : out) {
        // Index 1 holds the result of the check and index 4 the signer's key id. One good
        // signature by the signer is enough, even if the key has further user ids without it.
        std::vector<wxString> f = colon_fields(line);
        // "!" marks a signature GnuPG has checked and found good.
        if (f[0] == "sig" && f.size() > 4 && f[1] == "!" && gpg_ids_match(f[4], signer))
            return true;
    }
    return false;
}

bool gpg_sign_pubkey(const wxString& keyid)
{
    if (refuse_keyid(keyid))
        return false;
    wxString signer = sel_priv_keyid;
    if (!gpg_keyid_ok(signer)) {
        // The private list is read only when it is empty, and may still be empty afterwards, so
        // the chosen signer is checked once more below.
        if (priv_keyids.IsEmpty())
            get_privkeylist();
        signer = priv_keyids.IsEmpty() ? wxString() : priv_keyids[0];
    }
    if (!gpg_keyid_ok(signer)) {
        throwmsg(translated("no private key to sign with"), 2);
        return false;
    }
    gpg_argv argv{gpg_program(), "--local-user", signer, "--yes", "--status-fd", "1",
                  "--no-tty", "--command-fd", "0"};
    add_loopback(argv);
    argv.insert(argv.end(), {"--sign-key", "--", keyid});
    // The second question comes up for a key with several user ids; answering yes certifies them
    // all in one run.
    const std::vector<gpg_answer> answers = {{"GET_BOOL", "sign_uid.okay", "y"},
                                             {"GET_BOOL", "keyedit.sign_all.okay", "y"}};
    wxArrayString in, out, err;
    gpg_run_pw(argv, in, out, err, translated("already signed"), answers);
    if (gpg_bad_passphrase(out, err)) {
        throwmsg(translated("Bad Passphrase"), 2);
        return false;
    }
    // The run's exit status is not consulted: the certification read back from the key ring
    // decides.
    return gpg_key_certified_by(keyid, signer);
}
