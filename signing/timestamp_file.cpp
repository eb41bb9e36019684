/*
 * Makes timestamp files and holds the digest steps that the check shares. make_timestamp writes
 * the timefile, hashes it and the stamped file, joins and develops the two hashes, signs the
 * result, and splices head and timefile into the output. stamp_hashes, stamp_lengths and
 * developed_digest decide which bytes are signed, so a change to their results makes stamps
 * written earlier fail in check_timestamp. The failure hook is one variable for the whole process,
 * asked at the steps that stamp_step names.
 */
#include "signing/timestamp_file.h"

#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/signature_file.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/restored_name.h"
#include "filecipher/formats/splice.h"
#include "filecipher/modes/stream_common.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/own_hashes.h"
#include "hashing/proof_hashes.h"
#include "session/globals.h"
#include "signing/prove.h"
#include "signing/sign_file.h"
#include "signing/stamp_text.h"

#include <sys/stat.h>

// The order matters: stamp_hash_preset and skein_entry refer to these rows by index, so a row
// moved or inserted before "skein" means changing them too.
const stamp_hash_entry stamp_hash_entries[stamp_hash_count] = {
    {"sha256(256 bit)", "sha2"},
    {"sha512(512 bit)", "sha4"},
    {"JH (SHA3 Fin. 512 bit)", "JH"},
    {"skein(SHA3 Fin. 1024bit)", "skein"},
    {"Tolvas_lx(4096 bit)", "Tolvas_lx"},
    {"Tolvas_lx3(4096 bit)", "Tolvas_lx3"},
};

namespace {

constexpr int skein_entry = 3;
stamp_failure_hook failure_hook;

// Lets one_hash tell an empty file from a failed hash; a name that can't be narrowed or a failed
// stat counts as not empty.
bool empty_regular_file(const wxString& name)
{
    const std::string narrow = narrow_file_name(name);
    struct stat st;
    return !narrow.empty() && ::stat(narrow.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size == 0;
}

// One file's hash by name; an own-family hash of an empty file is its
// empty-file value, as the writer has always signed it.
bool one_hash(const wxString& hash, const wxString& file, int length, bool show, longnumber& out)
{
    bool ok;
    // Marks the branches where a false result is forgiven for an empty file; out then keeps
    // whatever value the hash function left in it.
    bool own = false;
    if (hash == translated("sha2"))
        ok = sha2_file_to_lonu(out, file, 256, show, 0);
    else if (hash == translated("sha4"))
        ok = sha2_file_to_lonu(out, file, 512, show, 0);
    else if (hash == translated("JH"))
        ok = jh_file_to_lonu(out, file, 512, show, 0);
    else if (hash == translated("skein"))
        ok = skein_file_to_lonu(out, file, show, 0);
    else if (hash == translated("Tolvas_3")) {
        own = true;
        ok = hash_file_tolvas_3(out, file, 128, show, 0);
    } else {
        own = true;
        // The length from stamp_lengths takes effect in this branch alone; the branches above pass
        // fixed sizes, and the 128 for "Tolvas_3" equals its row there.
        ok = get_lonu_hash(out, file, length, hash, show, 0);
    }
    if (!ok && own && empty_regular_file(file))
        ok = true;
    out.setsize(1);
    return ok;
}

} // namespace

int stamp_hash_preset(int default_hash_index)
{
    // "sha512", "JH", "skein"; the other settings name no hash a stamp may rest on.
    static const int entry_of_index[3] = {1, 2, skein_entry};
    // The preset index is mapped to a table row: 0 gives row 1, "sha4"; 1 gives row 2, "JH"; 2
    // gives row 3, "skein".
    return entry_of_index[proof_default_hash_index(default_hash_index)];
}

wxString stamp_hash_name(int entry)
{
    if (entry < 0 || entry >= stamp_hash_count)
        entry = skein_entry;
    return translated(stamp_hash_entries[entry].hash);
}

// A name not listed gets the last pair: "Tolvas_lx" hashes the stamped file to 512 bytes, the 4096
// bits of its label, and the timefile to 128.
stamp_hash_lengths stamp_lengths(const wxString& hash)
{
    if (hash == translated("Tolvas_3"))
        return {128, 128};
    if (hash == translated("Tolvas_o2"))
        return {256, 128};
    for (const char* name : {"Tolvas_ld", "Tolvas_lb", "Tolvas_d", "Tolvas_b"})
        if (hash == translated(name))
            return {512, 512};
    return {512, 128};
}

bool stamp_hashes(const wxString& hash, const wxString& stamped, const wxString& timefile,
                  longnumber& h_f, longnumber& h_t)
{
    if (stamp_step_fails(stamp_step::hashing))
        return false;
    const stamp_hash_lengths len = stamp_lengths(hash);
    // The timefile is hashed quietly by the own family and Skein.
    const bool loud_tail = hash == translated("sha2") || hash == translated("sha4") ||
                           hash == translated("JH");
    // The stamped file goes first; if its hash fails, the timefile isn't hashed and h_t stays as
    // it was.
    return one_hash(hash, stamped, len.stamped, true, h_f) &&
           one_hash(hash, timefile, len.timefile, loud_tail, h_t);
}

std::vector<unsigned char> joined_digest(longnumber& h_f, longnumber& h_t)
{
    // Both sizes are settled first because len decides how many bytes are copied. The joined
    // length can therefore vary with the hash values, and H_F must stay in front of H_T on both
    // sides.
    h_f.setsize(1);
    h_t.setsize(1);
    std::vector<unsigned char> out(h_f.digits, h_f.digits + h_f.len);
    out.insert(out.end(), h_t.digits, h_t.digits + h_t.len);
    return out;
}

bool developed_digest(longnumber& h_f, longnumber& h_t, std::vector<unsigned char>& out)
{
    out = joined_digest(h_f, h_t);
    // The size test stands before develop_o because the length is cast to int there. On failure
    // out may hold joined bytes that aren't developed, so callers must not use it after false.
    if (stamp_step_fails(stamp_step::development) || out.size() > size_t(INT32_MAX) ||
        !develop_o(out.data(), int(out.size()), 2, 3, 2)) {
        throwmsg(translated("Alarm! Error in timstamp!"), 20);
        return false;
    }
    return true;
}

wxString stamp_join_marker()
{
    return translated("\n\nstamp_data: ");
}

wxString stamp_split_marker()
{
    return translated("\nstamp_data: ");
}

void set_stamp_failure_hook(stamp_failure_hook hook)
{
    failure_hook = std::move(hook);
}

bool stamp_step_fails(stamp_step step)
{
    return failure_hook && failure_hook(step);
}

wxString stamp_temp_base(const wxString& folder, int random_bytes)
{
    longnumber n(8);
    n.makerandom(random_bytes);
    wxString hex;
    n.to_hex(hex, 0);
    return folder + hex;
}

stamp_outcome make_timestamp(const stamp_request& req, const ell_privkey& key)
{
    // The tests from here to the output-name test come before any file is made and return refused;
    // from the first temporary file on, a failure returns failed.
    if (!proof_hash_usable(req.hash_name))
        return stamp_outcome::refused;
    ellipdomain domain;
    if (!find_key_domain(key.domname, domain)) {
        throwmsg(translated("key_domain doesn't match current domain\n nor does it match any in the "
                            "ellipse portfolio\nwill not sign!\nPlease import domain matching "
                            "key-domain!\n\n  SIGNING REFUSED!"),
                 10);
        return stamp_outcome::refused;
    }
    if (!signer_key_usable(key))
        return stamp_outcome::refused;
    if (!regular_file_exists(req.stamped)) {
        throwmsg(translated("file stamp does not exist!\nDo Nothing."), 3);
        return stamp_outcome::refused;
    }
    // The join would put the stamp where the stamped file was.
    if (narrow_file_name(req.timestamp_file).empty() || same_file(req.timestamp_file, req.stamped)) {
        throwmsg(translated("The output would replace the input file!\nAborting."), 5);
        return stamp_outcome::refused;
    }

    const wxString folder = folder_of(req.timestamp_file);
    work_file timefile, digest_file, head_file;
    // The same timefile is hashed and later spliced into the output, so the check finds the bytes
    // that were signed.
    const std::string tail = timefile_bytes(req.stamp_text);
    if (!timefile.make(stamp_temp_base(folder, 10), &tail)) {
        throwmsg(translated("timefile does not exist!\nDo Nothing."), 3);
        return stamp_outcome::failed;
    }
    longnumber h_f(8), h_t(8);
    std::vector<unsigned char> developed;
    if (!stamp_hashes(req.hash_name, req.stamped, timefile.name(), h_f, h_t)) {
        throwmsg(translated("Alarm! Error in timstamp!"), 20);
        return stamp_outcome::failed;
    }
    if (!developed_digest(h_f, h_t, developed))
        return stamp_outcome::failed;
    // ell_sign reads its input from a file, so the developed digest is written out and signed in
    // place of the stamped file.
    const std::string digest_bytes(developed.begin(), developed.end());
    if (!digest_file.make(stamp_temp_base(folder, 9), &digest_bytes)) {
        throwmsg(translated("Alarm! Error in timstamp!"), 20);
        return stamp_outcome::failed;
    }

    longnumber r(8), s(8);
    // One variable serves both ell_sign and signature_text, so the head names the hash that
    // belongs to r and s; the check picks its hash by that name.
    wxString hash = req.hash_name;
    if (stamp_step_fails(stamp_step::signing) ||
        ell_sign(digest_file.name(), domain, key.d, r, s, hash, false, false, nullptr) < 0)
        return stamp_outcome::failed; // ell_sign tells why
    std::string head;
    // The head's name is the digest file's random name with ".ecsg" added, so no further random
    // bytes are drawn for it.
    if (!signature_text(domain.name, r, s, hash, head) ||
        !head_file.make(digest_file.name() + translated(".ecsg"), &head)) {
        throwmsg(translated("Error!\nFailed to create timestamp."), 20);
        return stamp_outcome::failed;
    }
    // This is the first step that touches the requested output name; an earlier failure leaves a
    // timestamp file already there as it was.
    if (stamp_step_fails(stamp_step::join) ||
        !splice_files_term(head_file.name(), timefile.name(), req.timestamp_file,
                           stamp_join_marker(), 0)) {
        throwmsg(translated("Error!\nFailed to create timestamp."), 20);
        return stamp_outcome::failed;
    }
    // The key that stamped is the one the next session opens on.
    default_privkey_name = key.id;
    throwmsg(translated("Timestamp generated!"), 2);
    return stamp_outcome::made;
}
