/*
 * Hands the user's documents to GnuPG for checking, enciphering, signing and deciphering, and
 * believes an outcome only when the status lines and the exit status agree. Each command builds an
 * argument vector, runs it with a time limit drawn from the input's size, then judges the
 * collected lines together with the shared gpg_process, which must be read before another run
 * starts. Signing and deciphering write to a temporary beside the target and rename it after
 * success, so a failed run leaves an existing target as it was. Verifying and enciphering explain
 * themselves through result, while the other two show messages directly.
 */
#include "gnupg/gpg_doccmds.h"
#include "core/files/file_names.h"
#include "core/files/temporary_files.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_detect.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/gpg_state.h"
#include "gnupg/gpg_status.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void add_passphrase_channel(gpg_argv& argv)
{
    // Status lines go to standard output, where status_lines(out) picks them up, and prompts are
    // answered on standard input. With --no-tty GnuPG does not turn to a terminal instead.
    argv.insert(argv.end(), {"--status-fd", "1", "--no-tty", "--command-fd", "0"});
    // Loopback sends the passphrase question down this same channel; without it the agent would
    // open a pinentry of its own.
    if (gpg_needs_loopback())
        argv.insert(argv.end(), {"--pinentry-mode", "loopback"});
}

wxString without_gpg_word(const wxString& line)
{
    // The prefix is five characters long, so "gpg: Good signature" becomes "Good signature"; other
    // lines pass unchanged.
    return line.StartsWith("gpg: ") ? line.Mid(5) : line;
}

// Big files take GnuPG a while: the limit grows by a second for every 10 MB
// the command reads, so that only a stuck run is stopped.
int limit_for(std::initializer_list<wxString> paths)
{
    long long ms = gpg_time_limit_ms;
    for (const wxString& p : paths) {
        struct stat sb;
        // A path that cannot be examined adds nothing, which leaves the error for GnuPG to report.
        // The division drops the remainder before the step to milliseconds: 25,000,000 bytes give
        // 2, hence 2000 ms more.
        if (stat(narrow_file_name(p).c_str(), &sb) == 0 && S_ISREG(sb.st_mode))
            ms += (long long)(sb.st_size / (10 * 1000 * 1000)) * 1000;
    }
    // The sum is kept in a long long and capped here, so the narrowing to int cannot wrap into a
    // negative limit.
    return ms > 0x7fffffff ? 0x7fffffff : int(ms);
}

// A temporary of ours beside the target (core/files/temporary_files.h),
// empty until GnuPG writes into it; false when none can be made.
bool temp_beside(const wxString& target, held_temporary& temp)
{
    // A target whose narrow name comes out empty is turned down before a temporary is attempted.
    const std::string narrow = narrow_file_name(target);
    return !narrow.empty() && temp.make(narrow);
}

} // namespace

bool gpg_verify_sig(const wxString& signer_id, const wxString& doc_path,
                    const wxString& sig_path, wxString& result)
{
    // Stricter than the other commands, which also take shorter ids: an 8-digit id can belong to
    // several keys and would not pin down the signer.
    if (!(signer_id.length() == 16 || signer_id.length() == 40) || !gpg_keyid_ok(signer_id)) {
        result = translated("Signature rejected!\nthe presumed signer's key id is not valid\n");
        return false;
    }
    wxArrayString in, out, err;
    // The signature file comes first and the signed document second, as --verify expects. The "--"
    // keeps a path that begins with a dash from being read as an option.
    gpg_run(gpg_argv{gpg_program(), "--always-trust", "--status-fd", "1", "--verify", "--",
                     sig_path, doc_path},
            in, out, err, signer_id, limit_for({sig_path, doc_path}));
    if (err.IsEmpty())
        throwmsg(translated("Error, should have lines in stdErr ???"), 3);
    if (out.IsEmpty()) {
        throwmsg(translated("Should have lines in stdOut ???"), 3);
        return false;
    }
    std::vector<gpg_status> st = status_lines(out);
    // Refusals are tested before acceptance, so with several signatures in the file one bad one
    // fails the whole check even when another is good.
    if (has_status(st, "BADSIG")) {
        result = translated("Bad Signature!");
        return false;
    }
    if (has_status(st, "ERRSIG")) {
        result = translated("Could not determine\nvalidity of Signature!");
        return false;
    }
    if (has_status(st, "EXPKEYSIG") || has_status(st, "REVKEYSIG")) {
        result = translated("Signature rejected!\nthe signing key has expired or was revoked\n");
        return false;
    }
    if (has_status(st, "EXPSIG")) {
        result = translated("Signature rejected!\nthe signature has expired\n");
        return false;
    }
    // The absence of a refusal is not yet a success: both positive lines and a good exit are
    // required.
    if (!has_status(st, "GOODSIG") || !has_status(st, "VALIDSIG") || !gpg_process.succeeded()) {
        result = translated("Could not verify!");
        return false;
    }
    // The exit code says only that some signature was good: the signer's own
    // signature must be, with GOODSIG and VALIDSIG for that key.
    const bool by_signer = signed_by(signature_groups(st), signer_id);
    wxString report;
    // The line count stands for "not found", so the comparisons below guard the indexing. The
    // search serves the displayed text alone; the verdict comes from the status lines.
    size_t good = err.GetCount();
    for (size_t i = 0; i < err.GetCount(); ++i)
        if (err[i].Contains("Good signature")) {
            good = i;
            break;
        }
    // The signature itself is good here, but another key made it. GnuPG's own line, and the one
    // after it if there is one, tell the user whose it was.
    if (!by_signer) {
        result = translated("Signature rejected!\nFile was signed with other key than presumed signers\n");
        if (good < err.GetCount()) {
            result += without_gpg_word(err[good]) + "\n";
            if (good + 1 < err.GetCount())
                result += err[good + 1];
        }
        return false;
    }
    throwmsg(translated("Signature accepted!"), 3);
    result = translated("Signature verified!\n\n");
    if (good < err.GetCount())
        result += err[good];
    result += "\n" + translated("\nYou hopefully did check trustworthyness of the used public key....\n");
    for (const wxString& line : err)
        if (!line.Contains(translated("WARNING:")) && !line.Contains(translated("no indication")))
            result += line + "\n";
    return true;
}

bool gpg_encipher(const wxString& recipient_id, const wxString& plain_path,
                  const wxString& cipher_path, wxString& result)
{
    result.clear();
    if (!gpg_keyid_ok(recipient_id)) {
        result = translated("A key id is 8 to 40 hex digits\n");
        return false;
    }
    wxArrayString in, out, err;
    gpg_run(gpg_argv{gpg_program(), "--armor", "--batch", "--always-trust", "--status-fd", "1",
                     "--encrypt", "--recipient", recipient_id, "--output",
                     gpg_path_arg(cipher_path), "--", plain_path},
            in, out, err, translated("encryption failed"), limit_for({plain_path}));
    // The messages are returned after a success too, so a filled result does not mean failure; the
    // return value tells.
    for (const wxString& line : err)
        result += line + "\n";
    std::vector<gpg_status> st = status_lines(out);
    // END_ENCRYPTION does not settle it alone: a FAILURE line, a bad exit or the failure text
    // among the messages still turns the answer to false.
    return gpg_process.succeeded() && has_status(st, "END_ENCRYPTION") &&
           !has_status(st, "FAILURE") && !lines_contain(translated("encryption failed"), err);
}

bool gpg_sign_detached(const wxString& signer_id, const wxString& doc_path,
                       const wxString& sig_path)
{
    if (!gpg_keyid_ok(signer_id)) {
        throwmsg(translated("A key id is 8 to 40 hex digits"), 2);
        return false;
    }
    // GnuPG removes its output when signing fails (a wrong passphrase): it
    // writes beside, so that the signature made before stays until the new
    // one takes its place.
    held_temporary held;
    if (!temp_beside(sig_path, held)) {
        throwmsg(translated("could not write beside\n") + sig_path, 3);
        return false;
    }
    // The held temporary already exists, so without --yes GnuPG would ask before overwriting it.
    gpg_argv argv{gpg_program(), "--local-user", signer_id, "--yes"};
    add_passphrase_channel(argv);
    const wxString temp = wide_file_name(held.name());
    argv.insert(argv.end(), {"--output", gpg_path_arg(temp), "--detach-sign", "--", doc_path});
    wxArrayString in, out, err;
    gpg_run_pw(argv, in, out, err, translated("SIG_CREATED"), {}, limit_for({doc_path}));
    const bool good = gpg_process.succeeded() && has_status(status_lines(out), "SIG_CREATED");
    // The rename is tried only after a good run; if it fails, control falls through to the cleanup
    // with good still true.
    if (good && held.rename_to(narrow_file_name(sig_path)))
        return true;
    // The temporary goes before the cause is reported. After a wrong passphrase good is false and
    // removed true, so "Bad Passphrase" is shown; a failed rename or removal gives the write
    // message instead.
    const bool removed = held.remove();
    if (good || !removed)
        throwmsg(translated("could not write\n") + sig_path, 3);
    else if (gpg_bad_passphrase(out, err))
        throwmsg(translated("Bad Passphrase"), 2);
    return false;
}

bool gpg_decipher(const wxString& cipher_path, const wxString& plain_path)
{
    held_temporary held;
    if (!temp_beside(plain_path, held)) {
        throwmsg(translated("could not write beside\n") + plain_path, 3);
        return false;
    }
    gpg_argv argv{gpg_program(), "--decrypt", "--yes", "--no-sk-comment"};
    add_passphrase_channel(argv);
    const wxString temp = wide_file_name(held.name());
    argv.insert(argv.end(), {"--output", gpg_path_arg(temp), "--", cipher_path});
    wxArrayString in, out, err;
    gpg_run_pw(argv, in, out, err, translated("DECRYPTION_OKAY"), {}, limit_for({cipher_path}));
    std::vector<gpg_status> st = status_lines(out);
    // GnuPG can write plain text before it has checked the integrity of the whole message, so a
    // late BADMDC or DECRYPTION_FAILED must overrule what is already in the temporary.
    bool good = gpg_process.succeeded() && has_status(st, "DECRYPTION_OKAY") &&
                !has_status(st, "DECRYPTION_FAILED") && !has_status(st, "BADMDC");
    if (good && held.rename_to(narrow_file_name(plain_path)))
        return true;
    // Nothing deciphered stays behind when it cannot take the target's place.
    if (!held.remove())
        throwmsg(translated("could not remove the deciphered temporary file\n") + temp, 5);
    else if (good)
        throwmsg(translated("could not write\n") + plain_path, 3);
    // Kept apart from the chain above, so a wrong passphrase is reported even when the temporary
    // could not be removed.
    if (!good && gpg_bad_passphrase(out, err))
        throwmsg(translated("Bad Passphrase"), 2);
    return false;
}
