/*
 * Renames a file to the hexadecimal form of its enciphered name and back, within the same folder
 * and without touching its contents. Both directions turn the name into a long number, run it
 * through the same cipher under the caller's key and rename only when the target name is free.
 */
#include "filecipher/filename_cipher.h"
#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/restored_name.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <wx/filename.h>

namespace {

// A bare file name has an empty folder and must stay relative: with the separator in front, "x"
// would become "/x" in the root folder.
wxString join(const wxString& folder, const wxString& name)
{
    return folder.empty() ? name : folder + wxFileName::GetPathSeparator() + name;
}

bool rename_keeping(const wxString& from, const wxString& to)
{
    const std::string a = narrow_file_name(from), b = narrow_file_name(to);
    return !a.empty() && !b.empty() && ::rename_no_replace(a, b);
}

// F_OK asks only whether the path is there, not whether it may be read.
bool exists(const wxString& path)
{
    const std::string n = narrow_file_name(path);
    return !n.empty() && ::access(n.c_str(), F_OK) == 0;
}

// Serves both directions, so a different cipher here would leave names enciphered earlier
// unrecoverable.
const wxString name_cipher = "Csqdjv_3_7";

} // namespace

int encipher_filename(const wxString& path, const longnumber& key, wxString* new_path)
{
    const wxFileName fn(path);
    longnumber value(8);
    value.from_text(fn.GetFullName());
    value.lonu_encipher(key, translated(name_cipher));
    wxString hex;
    value.setsize(1);
    value.to_hex(hex, 0);
    const wxString target = join(fn.GetPath(), hex);
    if (new_path)
        *new_path = target;
    if (exists(target) || !rename_keeping(path, target)) {
        newsbox(translated("file name not enciphered:\nrenaming failed or the new name is in use"));
        return 0;
    }
    return 1;
}

int decipher_filename(const wxString& path, const longnumber& key)
{
    const wxFileName fn(path);
    longnumber value(8);
    // An enciphered name is hex digits without a dot, so GetName, which drops an extension, still
    // returns all of it. If from_hex refuses the text, the call ends before anything is renamed.
    if (!value.from_hex(fn.GetName()))
        return 0;
    value.lonu_decipher(key, translated(name_cipher));
    value.makeroom(4);
    wxString name;
    value.to_text(name, 1);
    // The recovered bytes name a file in the same folder and nothing else.
    const std::string stored(reinterpret_cast<const char*>(value.digits),
                             strnlen(reinterpret_cast<const char*>(value.digits), value.capacity));
    wxString target;
    // The stored name ends at the first zero byte or at the number's capacity, whichever comes
    // first. A refusal here leaves the file under its enciphered name.
    if (!restored_file_name(stored, path, {}, target)) {
        newsbox(translated("recovered file name is not a plain name:\nnot renamed"));
        return 0;
    }
    if (exists(target) || !rename_keeping(path, target)) {
        newsbox(translated("file name not restored:\nrenaming failed or the name is in use"));
        return 0;
    }
    return 1;
}

bool test_filename_cipher()
{
    longnumber key(8);
    key.setint(90817263);
    const wxString test_path = secrets_dir + translated("/DiesIstMeinFilenameTest.txt");
    if (!exists(test_path)) {
        newsbox(translated("File not found cannot test"));
        return false;
    }
    // Carries the enciphered path from the first call to the second; the verdict then rests on the
    // file being present under its own name.
    wxString new_path;
    encipher_filename(test_path, key, &new_path);
    decipher_filename(new_path, key);
    if (!exists(test_path)) {
        newsbox(translated("Could not find backconvert"));
        return false;
    }
    return true;
}
