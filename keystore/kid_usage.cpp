/*
 * Tells whether a key ID is already taken in the private or the public name list. Each check first
 * cuts an overlong ID in the caller's string, then converts it to UTF-8 and compares it with the
 * entries of a list opened for reading only. The scan has three results, so that a list that
 * cannot be read is never taken for one that lacks the ID.
 */
#include "keystore/kid_usage.h"

#include "core/messages.h"
#include "core/translate.h"
#include "keystore/key_fields.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t id_limit = 400;

enum class scan_result { free, in_use, unreadable };

// A text the strict converter refuses compares as the empty text.
std::string utf8_of(const wxString& text)
{
    std::string out;
    if (!strict_utf8(text, out))
        out.clear();
    return out;
}

void cut_long_id(wxString& id)
{
    // The limit counts characters, not bytes: 400 two-byte letters pass uncut and compare as 800
    // bytes.
    if (id.length() > id_limit) {
        newsbox(translated("Alert! suggested Key-ID excessively long\n truncating!"));
        id.Truncate(id_limit);
    }
}

// Read only, through the one access: the cipher stays, the plaintext is
// removed afterwards, so a check never rewrites a list.
scan_result scan_name_list(key_list list, const std::string& wanted, const char* missing_message)
{
    // key_list_reading makes the same test, but asking first keeps the missing-file message from
    // following the login one.
    if (!key_lists_usable())
        return scan_result::unreadable;
    key_list_reading reading(list);
    if (!reading.ok()) {
        reading.finish();
        newsbox(translated(missing_message));
        return scan_result::unreadable;
    }
    for (const name_entry& entry : read_name_list(reading.file(), id_check_names)) {
        if (entry.id == wanted)
            return scan_result::in_use;
    }
    return scan_result::free;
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
    const scan_result priv = scan_name_list(key_list::private_names, wanted, private_missing);
    // -1 has both low bits set, so callers must test for a negative result before they look at the
    // bits.
    if (priv == scan_result::unreadable)
        return -1;
    if (priv == scan_result::in_use && report)
        report_private(id);
    const scan_result pub = scan_name_list(key_list::public_names, wanted, public_missing);
    if (pub == scan_result::unreadable)
        return -1;
    if (pub == scan_result::in_use && report)
        report_public(id);
    // An ID in both lists gives 1 | 2 = 3, one only in the public list 2, a free one 0.
    return (priv == scan_result::in_use ? 1 : 0) | (pub == scan_result::in_use ? 2 : 0);
}

int kid_free_pub(wxString& id, unsigned char report)
{
    cut_long_id(id);
    const scan_result pub = scan_name_list(key_list::public_names, utf8_of(id), public_missing);
    // report silences only this message; a list that cannot be read is announced either way.
    if (pub == scan_result::in_use && report)
        report_public(id);
    return pub == scan_result::free ? 1 : 0;
}

int kid_free_priv(wxString& id, unsigned char report)
{
    cut_long_id(id);
    const scan_result priv = scan_name_list(key_list::private_names, utf8_of(id), private_missing);
    if (priv == scan_result::in_use && report)
        report_private(id);
    return priv == scan_result::free ? 1 : 0;
}
