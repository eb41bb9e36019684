/*
 * Signs one file or a batch and writes each signature beside its document as ".ecsg". The single
 * path checks hash, key, domain and file, signs either deterministically or with the precalculated
 * record, writes the file and then starts the precalculation for the next signature. The batch
 * uses no precalculated record and carries on past files that fail. It checks only the hash
 * itself, so signer_key_usable and settle_signing_domain have to be called before sign_files.
 */
#include "signing/sign_file.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/signature_file.h"
#include "hashing/proof_hashes.h"
#include "session/globals.h"
#include "signing/precalc_control.h"

#include <sys/stat.h>

// The position in this table is the entry number the selection functions take. sign_hash_preset
// refers to positions 1 to 3, so reordering the rows means changing it too.
const sign_hash_entry sign_hash_entries[sign_hash_count] = {
    {"sha256 (256bit)", "sha2"},
    {"sha512 (512bit)", "sha4"},
    {"JH (512 bit)", "JH"},
    {"skein(1024 bit)", "skein"},
    {"Tolvas_lx3(4096 bit)", "Tolvas_lx3"},
};

namespace {

bool file_present(const wxString& file)
{
    const std::string narrow = narrow_file_name(file);
    struct stat st;
    return !narrow.empty() && ::stat(narrow.c_str(), &st) == 0;
}

bool entry_valid(int entry)
{
    return entry >= 0 && entry < sign_hash_count;
}

signature_write write_signature(const wxString& file, const ellipdomain& dom, longnumber& r,
                                longnumber& s, const wxString& hash, bool ask_first)
{
    // The text is composed before the file is touched, so a failure here leaves an existing
    // signature file as it was.
    std::string bytes;
    if (!signature_text(dom.name, r, s, hash, bytes)) {
        newsbox(translated("could not write the signature file\n") + file +
                translated(".ecsg"));
        return signature_write::failed;
    }
    return write_signature_file(file + translated(".ecsg"), bytes, ask_first);
}

} // namespace

int sign_hash_preset(int default_hash_index)
{
    // "sha512", "JH", "skein"; the other settings name no hash a signature may rest on.
    static const int entry_of_index[3] = {1, 2, 3};
    // The index has to be 0, 1 or 2, as the array is read without a range check. A result of 2,
    // for example, gives entry 3, which is "skein".
    return entry_of_index[proof_default_hash_index(default_hash_index)];
}

wxString single_sign_hash(int entry)
{
    if (entry_valid(entry))
        return translated(sign_hash_entries[entry].hash);
    // An entry such as -1, the toolkit's value for no selection, ends here, and the user is told
    // which hash is used.
    throwmsg(translated("error in hash selection!\n defaulting to \"JH\"."), 3);
    return translated("JH");
}

wxString batch_sign_hash(int entry)
{
    // An entry out of range silently gives "sha4", whereas single_sign_hash announces its fallback
    // to "JH".
    return entry_valid(entry) ? translated(sign_hash_entries[entry].hash) : translated("sha4");
}

bool proof_hash_usable(const wxString& hash_name)
{
    if (proof_hash(hash_name))
        return true;
    newsbox(weak_hash_message(hash_name));
    return false;
}

bool signer_key_usable(const ell_privkey& key)
{
    // Anyone could sign with a publicly known private key, so such a signature would say nothing
    // about the signer.
    if (!key.publicly_known())
        return true;
    throwmsg(translated("You seem to have forgotten to select a valid signer key!\nPlease load "
                        "appropriate Private Key first!"),
             20);
    return false;
}

bool settle_signing_domain(ellipdomain& sign_domain, const ell_privkey& key)
{
    // The comparison is by name. On a mismatch the caller's own sign_domain is overwritten with
    // the listed domain, so later signatures use it as well.
    if (sign_domain.name == key.domname)
        return true;
    if (domain_list.get_by_name(sign_domain, key.domname) >= 0)
        return true;
    throwmsg(translated("key_domain doesn't match current domain\n nor does it match any in the "
                        "ellipse portfolio\nwill not sign!\nPlease import domain matching "
                        "key-domain!\n\n  SIGNING REFUSED!"),
             10);
    return false;
}

void limit_determinate_word(wxString& word)
{
    if (word.length() > max_determinate_chars) {
        newsbox(translated("Alert! suggested determinate excessively long\n truncating!"));
        word.Truncate(max_determinate_chars);
    }
}

sign_outcome create_signature_file(const wxString& file, ellipdomain& sign_domain,
                                   const ell_privkey& key, const wxString& hash_name,
                                   bool deterministic, wxString* word, ephem_prec& prec,
                                   precalc_control& precalc)
{
    // The domain is settled last because that step can change sign_domain; a refused hash or key
    // leaves it alone.
    if (!proof_hash_usable(hash_name) || !signer_key_usable(key) ||
        !settle_signing_domain(sign_domain, key))
        return sign_outcome::refused;
    if (!file_present(file)) {
        throwmsg(translated("File to sign does not exist\naborting"), 4);
        return sign_outcome::refused;
    }
    longnumber r(8), s(8);
    wxString hash = hash_name;
    int signed_result;
    if (deterministic) {
        signed_result = ell_sign(file, sign_domain, key.d, r, s, hash, true, true, word);
    } else {
        // Happens for the first random signature and after one that failed or was declined, since
        // only a written signature starts the next precalculation.
        if (!precalc.started()) {
            precalc.start(sign_domain);
            throwmsg(translated("No precalculation thread running yet!?!\nStarting immediately!!!"),
                     3);
        }
        // Waits for the thread to finish, so from here on the record belongs to this thread alone.
        // If no thread could be started, it returns at once.
        precalc.stop();
        if (prec.empty)
            throwmsg(translated("Warning\nusing ke a second time!!!?!"), 3);
        signed_result = prec.ell_sign_prec(file, sign_domain, key.d, r, s, hash);
        prec.empty = 1; // spent, even when the signer drew a key of its own
    }
    if (signed_result < 0)
        return sign_outcome::failed;
    // Declined and failed both leave the default key name unchanged and start no new
    // precalculation.
    switch (write_signature(file, sign_domain, r, s, hash, true)) {
    case signature_write::declined:
        return sign_outcome::declined;
    case signature_write::failed:
        return sign_outcome::failed;
    case signature_write::written:
        break;
    }
    default_privkey_name = key.id;
    // Prepares the next signature while the user is idle; the record just used is marked empty and
    // must be refilled.
    if (!deterministic)
        precalc.start(sign_domain);
    throwmsg(translated("Signature was created (*.ecsg) \n in directory of signed document."), 5);
    return sign_outcome::created;
}

batch_outcome sign_files(const std::vector<wxString>& files, ellipdomain& sign_domain,
                         const ell_privkey& key, const wxString& hash_name, bool deterministic,
                         wxString* word, void (*progress)(int done, void* data), void* data)
{
    batch_outcome out;
    out.requested = int(files.size());
    if (!proof_hash_usable(hash_name)) {
        // A refused hash fails the whole batch: five files are reported as 0 signed out of 5
        // requests, with 5 failed.
        out.failed = out.requested;
        return out;
    }
    // One warning for the batch: the hash and domain are the same for every file.
    short_hash_warning_once warn_once;
    for (size_t i = 0; i < files.size(); ++i) {
        // Told before each file how many are already dealt with: 0, 1 and 2 for three files, with
        // no closing call for 3.
        if (progress)
            progress(int(i), data);
        if (!file_present(files[i])) {
            throwmsg(translated("File to sign does not exist\nskipping."), 1);
            ++out.failed;
            continue;
        }
        longnumber r(8), s(8);
        wxString hash = hash_name;
        // A negative result is a failure, counted without ending the batch. The number in the
        // message starts at 0 for the first file.
        if (ell_sign(files[i], sign_domain, key.d, r, s, hash, false, deterministic, word) < 0) {
            throwmsg(wxString::Format(translated("signing failed at signature number %i"), int(i)),
                     1);
            ++out.failed;
            continue;
        }
        // Only a written file counts as signed. The batch passes false for ask_first, where the
        // single path passes true.
        if (write_signature(files[i], sign_domain, r, s, hash, false) != signature_write::written)
            ++out.failed;
    }
    // Set even when some or all files failed, unlike in create_signature_file, which needs a
    // written signature first.
    default_privkey_name = key.id;
    return out;
}

wxString batch_summary(const batch_outcome& o)
{
    // The signed count is derived, not stored: 10 requests with 2 failures give 8.
    return wxString::Format(translated("signed %i files out of %i requests\n %i signjobs failed."),
                            o.requested - o.failed, o.requested, o.failed);
}
