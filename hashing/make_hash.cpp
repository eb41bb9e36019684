/*
 * Hashes a file with a chosen table entry and saves the value as hex text. compute_file_hash looks
 * up the name, lets hash_with_entry pick the hash function and returns a made_hash;
 * write_hash_file takes that record and writes it out if hashed is set. The two steps are
 * separate, so a value can be used without being saved.
 */
#include "hashing/make_hash.h"

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/translate.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/own_hashes.h"

#include "core/files/replace_file.h"

#include <string>
#include <wx/filefn.h>

// The position of a row is the index that hash_with_entry switches on and that default_hash_entry
// refers to, so reordering rows means changing both.
const hash_entry hash_entries[hash_entry_count] = {
    {"sha256(256 bit)", "sha2"},
    {"sha512(512 bit)", "sha4"},
    {"JH (SHA3-Finalist 512 bit)", "JH"},
    {"skein(SHA3-Finalist 1024 bit)", "skein"},
    {"Csqdjv_3_7(1024 bit)", "Csqdjv_3_7"},
    {"Tolvas_3(1024 bit)", "Tolvas_3"},
    {"Tolvas_o2(2048 bit)", "Tolvas_o2"},
    {"Tolvas_o5(4096 bit)", "Tolvas_o5"},
    {"Tolvas_l(4096 bit)", "Tolvas_l"},
    {"Tolvas_lx(4096 bit)", "Tolvas_lx"},
    {"Tolvas_lx3(4096 bit)", "Tolvas_lx3"},
    {"Tolvas_lc(4096 bit,3 Paths)", "Tolvas_lc"},
    {"Tolvas_ld(4096 bit,4 Paths)", "Tolvas_ld"},
    {"Tolvas_lb(4096 bit,2 Paths)", "Tolvas_lb"},
    {"Tolvas_c(4096 bit,3 Paths)", "Tolvas_c"},
    {"Tolvas_d(4096 bit,4 Paths)", "Tolvas_d"},
    {"Tolvas_b(4096 bit,2 Paths)", "Tolvas_b"},
};

namespace {

// The size argument changes its unit: cases 0 to 2 pass bits, cases 4 and up pass bytes. Case 6
// asks for 256 bytes, the 2048 bits in its label; entries from 7 on share 512 bytes and differ by
// name.
bool hash_with_entry(longnumber& out, const wxString& path, int index, const wxString& name)
{
    switch (index) {
    case 0: return sha2_file_to_lonu(out, path, 256, true, 0);
    case 1: return sha2_file_to_lonu(out, path, 512, true, 0);
    case 2: return jh_file_to_lonu(out, path, 512, true, 0);
    case 3: return skein_file_to_lonu(out, path, true, 0);
    case 4: return hash_file_csqdjv_3_7(out, path, 128, true, 0);
    case 5: return hash_file_tolvas_3(out, path, 128, true, 0);
    case 6: return get_lonu_hash(out, path, 256, name, true, 0);
    default: return get_lonu_hash(out, path, 512, name, true, 0);
    }
}

} // namespace

made_hash compute_file_hash(const wxString& path, int index)
{
    made_hash made;
    if (!wxFileExists(path)) {
        throwmsg(translated("file to hash does not exist!\nDo Nothing."), 3);
        return made;
    }
    made.file_found = true;
    // An index outside the table falls back to entry 13 without an error, which also keeps the
    // lookup below in bounds.
    if (index < 0 || index >= hash_entry_count)
        index = default_hash_entry;
    const wxString name = translated(hash_entries[index].hash_name);
    longnumber value(8);
    made.hashed = hash_with_entry(value, path, index, name);
    made.hash_path = path + translated(".") + name;
    // Runs after a failed hash as well: an empty file's dummy can still reach hex, while hashed
    // stays false and write_hash_file refuses it.
    value.to_hex(made.hex, 1);
    if (made.hex.length() > 10000) {
        throwmsg(translated("Warning!\n Excessive length of Hash value(>10000)\nTruncating to 10000"), 5);
        made.hex.Truncate(10000);
    }
    return made;
}

bool write_hash_file(const made_hash& made, const wxString& path)
{
    if (!made.hashed)
        return false;
    const wxScopedCharBuffer bytes = made.hex.mb_str(wxConvLibc);
    // A hash file can always be made again: no wait for the disk.
    if (replace_file(made.hash_path, std::string(bytes.data(), bytes.length()), replace_sync::skip) !=
        replace_result::done)
        return false;
    throwmsg(translated("Hashing  ") + path + translated("\nTextfile: ") + made.hash_path +
                 translated(" created in hex notation, hibyte left"),
             10);
    return true;
}
