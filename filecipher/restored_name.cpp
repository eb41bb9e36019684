/*
 * Works out the path under which a deciphered file gets its stored name back, and moves an
 * existing file of that name aside. restored_file_name reduces the stored bytes to a single name
 * in the folder of the cipher file, and keep_existing_file can free such a path by renaming what
 * is there to a numbered _old name.
 */
#include "filecipher/restored_name.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const std::string& s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t more;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and all its followers must be present: with 2 bytes left, a three-byte
        // form is cut off and refused.
        if (n - i <= more)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The lead byte alone does not exclude every bad form: E0 80 80 gives 0 and is overlong,
        // F4 90 80 80 gives 0x110000 and is too high, while E2 82 AC passes as 0x20AC.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

std::string last_component(const std::string& narrow)
{
    const size_t slash = narrow.rfind('/');
    return slash == std::string::npos ? narrow : narrow.substr(slash + 1);
}

bool exists_no_follow(const std::string& path)
{
    // lstat looks at the link itself, so a symbolic link without a target still counts as an
    // existing name.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

bool restored_file_name(const std::string& stored, const wxString& cipher_path,
                        const std::vector<wxString>& reserved, wxString& target)
{
    if (stored.find('\0') != std::string::npos || !valid_utf8(stored))
        return false;
    const wxString decoded = wxString::FromUTF8(stored.data(), stored.size());
    if (decoded.empty() && !stored.empty())
        return false;
    // Keeps just the part after the last slash, so ../a/b.txt becomes b.txt and stays in the
    // cipher file's folder; a trailing slash leaves an empty name, refused next.
    const int slash = decoded.Find('/', true);
    const wxString name = slash == wxNOT_FOUND ? decoded : decoded.Mid(size_t(slash) + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    const std::string narrow_name = narrow_file_name(name);
    if (narrow_name.empty())
        return false;
    // The restored file must not land on the cipher file or a reserved name; last components are
    // compared, whatever the folder.
    if (narrow_name == last_component(narrow_file_name(cipher_path)))
        return false;
    for (const wxString& r : reserved)
        if (!r.empty() && narrow_name == last_component(narrow_file_name(r)))
            return false;
    const wxString full = folder_of(cipher_path) + name;
    if (narrow_file_name(full).empty())
        return false;
    target = full;
    return true;
}

bool rename_no_replace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link claims the name or fails.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool keep_existing_file(const wxString& target, wxString* kept_as)
{
    if (kept_as)
        kept_as->clear();
    const std::string narrow = narrow_file_name(target);
    if (narrow.empty())
        return false;
    if (!exists_no_follow(narrow))
        return true;
    // Tries x_old, x_old1, x_old2 and so on up to x_old99999. The existence test merely skips
    // names already taken; the rename decides, and EEXIST for a name taken in between moves on to
    // the next number.
    for (unsigned k = 0; k < 100000; ++k) {
        const std::string old = narrow + "_old" + (k == 0 ? std::string() : std::to_string(k));
        if (exists_no_follow(old))
            continue;
        if (rename_no_replace(narrow, old)) {
            if (kept_as)
                *kept_as = wide_file_name(old);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool keep_existing_file_noted(const wxString& target)
{
    const std::string narrow = narrow_file_name(target);
    if (narrow.empty() || !exists_no_follow(narrow))
        return true;
    newsbox(translated("Attention, File with orig name already exists\nwill rename to *_old and continue"));
    return keep_existing_file(target);
}
