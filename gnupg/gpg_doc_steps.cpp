/*
 * Holds the decisions behind the four document dialogs, without touching a control. The choose
 * functions turn a picked file into proposed field texts; the document functions take the texts as
 * they read at the time of the run, test them again because they can be edited in between, and
 * call the GnuPG command. Tests run in a fixed order and the first that fails supplies the note.
 * Deciphering is split further: gpg_decipher_check must pass before gpg_decipher_document, which
 * tests nothing itself.
 */
#include "gnupg/gpg_doc_steps.h"
#include "core/files/file_names.h"
#include "core/translate.h"
#include "gnupg/gpg_doccmds.h"

#include <sys/stat.h>
#include <wx/filename.h>

namespace {

gpg_note note(const char* text, int seconds)
{
    return gpg_note{translated(text), seconds};
}

gpg_note no_key()
{
    return note("No key selected!", 1);
}

} // namespace

wxString gpg_start_folder(const wxString& last_dir, const wxString& fallback)
{
    return last_dir.empty() ? fallback : last_dir;
}

// stat follows symbolic links, so a link to a file counts and a dangling one does not. Everything
// that is not a folder passes, devices and pipes included.
bool gpg_file_exists(const wxString& path)
{
    struct stat sb;
    return stat(narrow_file_name(path).c_str(), &sb) == 0 && !S_ISDIR(sb.st_mode);
}

bool gpg_same_file(const wxString& a, const wxString& b)
{
    struct stat sa, sb;
    if (a.empty() || b.empty() || stat(narrow_file_name(a).c_str(), &sa) != 0 ||
        stat(narrow_file_name(b).c_str(), &sb) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must match. This recognises one
    // file under two names, such as a.gpg and ./a.gpg or a hard link, where comparing the texts
    // would not.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void gpg_key_fields(const wxArrayString& ids, const wxArrayString& lines, int index,
                    wxString& id, wxString& line)
{
    // A remembered index may point past a listing that has since shrunk.
    bool inside = index >= 0 && size_t(index) < ids.GetCount() && size_t(index) < lines.GetCount();
    id = inside ? ids[size_t(index)] : wxString();
    line = inside ? lines[size_t(index)] : wxString();
}

gpg_sign_choice gpg_sign_choose(const wxString& chosen)
{
    gpg_sign_choice c;
    if (!gpg_file_exists(chosen)) {
        c.note = note("file to gnupg-sign does not exist!\nDo Nothing.", 3);
        return c;
    }
    c.taken = true;
    c.document = chosen;
    // The suffix is appended, not exchanged: report.pdf gives report.pdf.sig.
    c.signature = chosen + translated(".sig");
    c.folder = folder_part(chosen);
    return c;
}

gpg_sign_result gpg_sign_document(const wxString& keyid, const wxString& document)
{
    gpg_sign_result r;
    if (!gpg_file_exists(document)) {
        r.note = note("file to sign does not exist!\nDo Nothing.", 3);
        return r;
    }
    if (keyid.empty()) {
        r.note = no_key();
        return r;
    }
    // The signature belongs to the document named now, never to one chosen
    // earlier: a typed document cannot overwrite another file's signature.
    r.signature = document + translated(".sig");
    if (gpg_sign_detached(keyid, document, r.signature)) {
        r.outcome = gpg_sign_outcome::signed_ok;
        r.note = note("GnuPG detached signature created.", 3);
    } else {
        // The note stays empty here; the caller learns of the failure from the outcome alone.
        // r.signature is already set at this point.
        r.outcome = gpg_sign_outcome::failed;
    }
    return r;
}

bool gpg_unusual_document(const wxString& path)
{
    return path.EndsWith(translated(".ecsg")) || path.EndsWith(translated(".ects")) ||
           path.EndsWith(translated(".sig"));
}

wxString gpg_signature_beside(const wxString& document, gpg_note& n)
{
    // Cleared first, so that a note from an earlier call does not survive when the .sig is found
    // silently.
    n = gpg_note();
    wxString sig = document + translated(".sig");
    if (gpg_file_exists(sig))
        return sig;
    wxString asc = document + translated(".asc");
    if (gpg_file_exists(asc)) {
        n = note("Couldn't find standard sig-file.\nfound and inserted candidate for asc representation ...", 3);
        return asc;
    }
    n = note("Could not find *.sig or *.asc signature file.\nYou must select one manually!", 10);
    return wxString();
}

gpg_verify_result gpg_verify_document(const wxString& keyid, const wxString& document,
                                      const wxString& signature)
{
    gpg_verify_result r;
    if (!gpg_file_exists(document)) {
        r.note = note("file to verify does not exist!\nDo Nothing.", 3);
        return r;
    }
    if (!gpg_file_exists(signature)) {
        r.note = note("signature file does not exist!\nDo Nothing.", 3);
        return r;
    }
    if (keyid.empty()) {
        r.note = no_key();
        return r;
    }
    // Set beforehand so that there is a text to show even if the run adds none. Only true from
    // gpg_verify_sig counts as good; any other end is bad, and refused stays reserved for the
    // tests above, where nothing ran.
    r.text = translated("undetermined");
    r.outcome = gpg_verify_sig(keyid, document, signature, r.text) ? gpg_verify_outcome::good
                                                                    : gpg_verify_outcome::bad;
    return r;
}

gpg_encipher_choice gpg_encipher_choose(const wxString& chosen)
{
    gpg_encipher_choice c;
    // A cancelled selector: taken stays false and the note empty, so there is nothing to fill in
    // or say.
    if (chosen.empty())
        return c;
    if (!gpg_file_exists(chosen)) {
        c.note = note("Plainfile file does not exist", 2);
        return c;
    }
    c.taken = true;
    c.document = chosen;
    c.cipher = chosen + translated(".gpg");
    c.folder = folder_part(chosen);
    // The fields are still handed over, so the user can edit the proposed name. The folder test is
    // needed because gpg_file_exists is false for folders.
    if (gpg_file_exists(c.cipher) || wxFileName::DirExists(c.cipher))
        c.note = note("Cipher already exists\nPlease change cipher name before enciphering!", 3);
    return c;
}

gpg_encipher_result gpg_encipher_document(const wxString& keyid, const wxString& document,
                                          const wxString& cipher)
{
    gpg_encipher_result r;
    if (!gpg_file_exists(document)) {
        r.note = note("file to GnuPG-encipher does not exist!\nDo Nothing.", 3);
        return r;
    }
    if (cipher.empty()) {
        r.note = note("No name for the cipher!\nDo Nothing.", 3);
        return r;
    }
    // Compares only the texts, to give the more fitting message. Another spelling of the
    // document's path is stopped by the next test, since that file exists.
    if (cipher == document) {
        r.note = note("The cipher would replace the document!\nDo Nothing.", 3);
        return r;
    }
    if (gpg_file_exists(cipher) || wxFileName::DirExists(cipher)) {
        r.note = note("Cipher already exists\nPlease change cipher name before enciphering!", 3);
        return r;
    }
    if (keyid.empty()) {
        r.note = no_key();
        return r;
    }
    wxString lines;
    // ok is false both for a refusal and for a failed run; ran tells the two apart.
    r.ran = true;
    r.ok = gpg_encipher(keyid, document, cipher, lines);
    if (r.ok)
        r.note = gpg_note{translated("encoding successful\n :-))\n\n") + lines, 6};
    else
        r.note = gpg_note{translated("encoding not successful\n 8-0\n\n") + lines, 12};
    return r;
}

wxString gpg_plain_proposal(const wxString& cipher)
{
    for (const char* suffix : {".gpg", ".asc", ".pgp"}) {
        wxString s = translated(suffix);
        // a.txt.gpg has 9 characters and loses 4, leaving a.txt. The length test keeps a bare
        // ".gpg" from giving an empty proposal. Only one suffix goes: a.gpg.asc becomes a.gpg.
        if (cipher.length() > s.length() && cipher.EndsWith(s))
            return cipher.Left(cipher.length() - s.length());
    }
    return wxString();
}

gpg_decipher_choice gpg_decipher_choose(const wxString& chosen)
{
    gpg_decipher_choice c;
    if (!gpg_file_exists(chosen)) {
        c.note = note("file to decipher does not exist!\nDo Nothing.", 3);
        return c;
    }
    c.taken = true;
    c.cipher = chosen;
    // For a name like msg.bin the proposal is empty although the cipher is taken;
    // gpg_decipher_check then refuses until a name is entered.
    c.plain = gpg_plain_proposal(chosen);
    c.folder = folder_part(chosen);
    return c;
}

gpg_note gpg_decipher_check(const wxString& cipher, const wxString& plain, bool& replaces)
{
    // Reset before the tests, so a refusal never leaves an old true in the caller's variable.
    replaces = false;
    if (!gpg_file_exists(cipher))
        return note("file to encipher does not exist!\nDo Nothing.", 3);
    if (plain.empty())
        return note("No name for the plaintext!\nDo Nothing.", 3);
    // The second test catches links and other spellings of the path, where writing the plaintext
    // would destroy the cipher being read.
    if (plain == cipher || gpg_same_file(plain, cipher))
        return note("The plaintext would replace the cipher!\nDo Nothing.", 3);
    replaces = gpg_file_exists(plain);
    return gpg_note();
}

// Expects that gpg_decipher_check returned an empty note and that the user was asked if it set
// replaces; neither is repeated here.
gpg_decipher_result gpg_decipher_document(const wxString& cipher, const wxString& plain)
{
    gpg_decipher_result r;
    r.ok = gpg_decipher(cipher, plain);
    r.note = r.ok ? note("GnuPG Cipher decoded.", 3) : note("Could not decode", 10);
    return r;
}
