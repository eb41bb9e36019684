#include "keystore/kid_usage.h"

#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/lock_file.h"
#include "filecipher/unlock_file.h"
#include "keystore/key_lists.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t id_limit = 400;

enum class scan_result { free, in_use, unreadable };

// The lock functions refresh the key's size fields; they get a locked copy.
longnumber key_copy()
{
    longnumber copy(8);
    copy.set_secret();
    copy.assign(session_key, 0);
    return copy;
}

std::string utf8_of(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

void cut_long_id(wxString& id)
{
    if (id.length() > id_limit) {
        newsbox(translated("Alert! suggested Key-ID excessively long\n truncating!"));
        id.Truncate(id_limit);
    }
}

bool holds_id(std::FILE* list, const std::string& wanted)
{
    char id[id_limit + 1];
    char name[id_limit + 1];
    for (;;) {
        const int got = std::fscanf(list, " id: %400s Name: %400s \n", id, name);
        if (got >= 1 && wanted == id)
            return true;
        if (got < 2)
            return false;
    }
}

// Read only: the locked form is kept while the plaintext is read, and only
// the plaintext is removed afterwards, so a check never rewrites a list.
scan_result scan_name_list(const char* list_name, const std::string& wanted,
                           const char* missing_message)
{
    const wxString path = key_list_path(list_name);
    const wxString cipher = translated("Csqdjv_3_7");
    bool unlocked = true;
    if (secret_files_locked) {
        longnumber key = key_copy();
        unlocked = unlock_file_keep(path, key, cipher, 0);
    }
    std::FILE* list = unlocked ? open_regular_file(path) : nullptr;
    if (!list) {
        newsbox(translated(missing_message));
        if (unlocked && secret_files_locked) {
            longnumber key = key_copy();
            lock_file_suffixed(path, key, cipher, 0);
        }
        return scan_result::unreadable;
    }
    const bool found = holds_id(list, wanted);
    std::fclose(list);
    if (secret_files_locked) {
        longnumber key = key_copy();
        lock_file_suffixed(path, key, cipher, 0);
    }
    return found ? scan_result::in_use : scan_result::free;
}

const char* const private_missing = "Could not find private key name file\naborting!";
const char* const public_missing = "Could not find public key name file\naborting!";

void report_private(const wxString& id)
{
    throwmsg(id + translated("\nname already in use for private key id!"), 2);
}

void report_public(const wxString& id)
{
    throwmsg(id + translated("\nname already in use for public key id!\navoid conflict and try other name!"), 2);
}

} // namespace

int kid_usage(wxString& id, unsigned char report)
{
    cut_long_id(id);
    const std::string wanted = utf8_of(id);
    const scan_result priv = scan_name_list(private_name_list, wanted, private_missing);
    if (priv == scan_result::unreadable)
        return -1;
    if (priv == scan_result::in_use && report)
        report_private(id);
    const scan_result pub = scan_name_list(public_name_list, wanted, public_missing);
    if (pub == scan_result::unreadable)
        return -1;
    if (pub == scan_result::in_use && report)
        report_public(id);
    return (priv == scan_result::in_use ? 1 : 0) | (pub == scan_result::in_use ? 2 : 0);
}

int kid_free_pub(wxString& id, unsigned char report)
{
    cut_long_id(id);
    const scan_result pub = scan_name_list(public_name_list, utf8_of(id), public_missing);
    if (pub == scan_result::in_use && report)
        report_public(id);
    return pub == scan_result::free ? 1 : 0;
}

int kid_free_priv(wxString& id, unsigned char report)
{
    cut_long_id(id);
    const scan_result priv = scan_name_list(private_name_list, utf8_of(id), private_missing);
    if (priv == scan_result::in_use && report)
        report_private(id);
    return priv == scan_result::free ? 1 : 0;
}
