/*
 * Builds, reads and writes the login files in secrets_dir, and computes the check value that tells
 * whether a passphrase is right. The functions that only build contents are separate from those
 * that write, so a passphrase change can put the same bytes into the recoding's commit.
 * read_salt_file sets login_salt and stretchfactor, which the stretching of a login key uses, so
 * it has to run before a key is derived. check_value then turns that key into the number compared
 * with what load_check_value reads.
 */
#include "session/passphrase_files.h"

#include "core/files/append_output.h"
#include "core/files/file_names.h"
#include "core/files/regular_files.h"
#include "core/files/replace_file.h"
#include "core/files/write_all.h"
#include "core/messages.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "keystore/lists/key_lists.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>

namespace {

constexpr unsigned key_bytes = 64;
constexpr unsigned check_bytes = 32;
// The salt log only grows by a line per salt; anything far larger is not ours.
constexpr long old_salts_limit = 16L << 20;

std::string utf8_of(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

} // namespace

wxString salt_file_path()
{
    return secrets_dir + translated("/salt.txt");
}

wxString check_file_path()
{
    return secrets_dir + translated("/paphr_hash.tolva");
}

wxString old_salts_file_path()
{
    return secrets_dir + translated("/old_salts.txt");
}

// read_salt_file looks for these same two labels in this order, so the layout can only change in
// both places. Salt "ab12" with factor 3 gives " salt:ab12 \n stretchfactor: 3 \n".
std::string salt_file_text(const wxString& salt_hex, int factor)
{
    return " salt:" + utf8_of(salt_hex) + " \n stretchfactor: " + std::to_string(factor) + " \n";
}

std::string old_salt_record(const wxString& salt_hex)
{
    return "\n salt:" + utf8_of(salt_hex) + " \n";
}

bool old_salts_with_record(const wxString& salt_hex, std::string& bytes)
{
    bytes.clear();
    const wxString path = old_salts_file_path();
    // A missing log is no error: bytes then holds just the new record. A log that exists but
    // cannot be read stops the caller, because replacing it would lose the earlier salts.
    if (wxFileExists(path)) {
        if (read_regular_file(path, size_t(old_salts_limit), bytes) != read_refusal::none) {
            newsbox(translated("could not read ") + path);
            return false;
        }
    }
    bytes += old_salt_record(salt_hex);
    return true;
}

salt_reading read_salt_file(const wxString& path)
{
    salt_reading result;
    if (!wxFileExists(path)) {
        newsbox(translated("Fatal Error NO SALT found in Login 8-O\nNo access without correct salt!\n"
                           "You don't happen to have a backup copy somewhere?"));
        result.no_salt = true;
    }
    std::FILE* f = open_regular_file(path);
    if (!f)
        return result;
    // The salt is cut at 100 bytes and ends at a NUL, as the file has always
    // been read; a cut salt leaves its rest where the factor should be.
    text_scan scan(f);
    std::string salt;
    if (!scan.literal(" salt:") || !scan.token_cut(salt, 100)) {
        throwmsg(translated("error,\nsalt number could not be read !?"), 10);
        salt.clear();
    }
    result.salt_text = wxString::FromUTF8(before_nul(salt).c_str());
    if (!login_salt.from_hex(result.salt_text)) {
        newsbox(translated("Fatal Error!\nLoading Salt failed!!\nNo access without correct salt!"));
        // Reading goes on to the factor, so stretchfactor still ends up between 1 and 400 when the
        // salt is unusable.
        result.no_salt = true;
    }
    // The unsigned subtraction in the test below checks both ends of the range at once: 1 becomes
    // 0 and 400 becomes 399, which pass, while 0 wraps round to 4294967295 and negative factors
    // also land far above 399.
    int factor = 0;
    const text_scan::number_read got =
        scan.literal(" stretchfactor:") ? scan.integer(factor) : text_scan::number_read::absent;
    // A factor past int is declared but unreasonable, never another number.
    if (got == text_scan::number_read::value && unsigned(factor) - 1u <= 399u) {
        stretchfactor = factor;
    } else if (got != text_scan::number_read::absent) {
        throwmsg(translated("warning,\nunreasonable Stretchfactor declared!\nassuming 1"), 3);
        stretchfactor = 1;
    } else {
        throwmsg(translated("warning,\nStretchfactor not specified!\nassuming 1"), 3);
        stretchfactor = 1;
    }
    std::fclose(f);
    return result;
}

bool write_salt_file(const wxString& salt_hex, int factor)
{
    if (replace_file(salt_file_path(), salt_file_text(salt_hex, factor)) != replace_result::done) {
        newsbox(translated("could not write ") + salt_file_path() +
                translated("\nno login could follow"));
        return false;
    }
    return true;
}

bool append_old_salt(const wxString& salt_hex)
{
    const std::string record = old_salt_record(salt_hex);
    append_output out;
    const bool ok = out.open_private(old_salts_file_path()) && out.write(record.data(), record.size()) && out.commit();
    if (!ok)
        newsbox(translated("could not append to ") + old_salts_file_path());
    return ok;
}

// The two readings differ once a character needs several UTF-8 bytes: "Zoë" counts 3 in the legacy
// reading and 4 otherwise. The count must match the reading used for the key, or check_value may
// pick another width.
unsigned passphrase_byte_count(const wxString& passphrase, bool legacy)
{
    return legacy ? unsigned(passphrase.length()) : unsigned(passphrase.utf8_str().length());
}

bool check_value(const longnumber& key, unsigned passphrase_bytes, unsigned salt_bytes,
                 longnumber& out)
{
    // Summed in 64 bits so that the addition cannot wrap. With a 32-byte salt, 8 passphrase bytes
    // give 42 and so width 66, 35 give 69, which is kept, and 41 give 75, which falls back to 66.
    const uint64_t t = uint64_t(passphrase_bytes) + salt_bytes + 2;
    const uint32_t w = t >= 66 && t <= 74 ? uint32_t(t) : 66;
    longnumber block(w);
    block.set_secret();
    // A key with less capacity than 64 bytes is not read past its end; the block, at least 66
    // bytes wide, has room for the full 64.
    const uint32_t copied = key.capacity < key_bytes ? key.capacity : key_bytes;
    for (uint32_t i = 0; i < copied; ++i)
        block.digits[i] = key.digits[i];
    block.setsize(1);
    // On failure out is left as it was, so a caller must test the result before comparing.
    if (!block.develop_salt2(5, nullptr, check_bytes, 0, 0))
        return false;
    out.set_secret();
    out.assign(block, 0);
    // load_check_value ends with the same two calls; keep them alike, since the two results are
    // compared with each other.
    out.setsize(1);
    out.makeroom(4);
    return true;
}

std::string check_file_bytes(const longnumber& value)
{
    // Sized on a copy because value is const. A size of 32 gives 36 bytes in the file, the last
    // four of them zero.
    longnumber v(value);
    const uint32_t n = v.setsize(1);
    std::string bytes(reinterpret_cast<const char*>(v.digits), n);
    bytes.append(4, '\0');
    return bytes;
}

bool load_check_value(longnumber& out, const wxString& path)
{
    if (!out.load_lonufil(path))
        return false;
    out.setsize(1);
    out.makeroom(4);
    return true;
}
