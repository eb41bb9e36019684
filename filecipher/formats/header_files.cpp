/*
 * Backs the life of a cipher file with a text header: a work file is made next to its target,
 * filled, and renamed into place, and later the header's end is found again and the MAC of what
 * follows is computed. A work_file pairs the held temporary with its wide name; the two change
 * together, so an empty name_ means there is no file to offer. Whatever has not been renamed away
 * is removed by the destructor.
 */
#include "filecipher/formats/header_files.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/ask_user.h"
#include "core/files/file_names.h"
#include "core/files/file_steps.h"
#include "core/files/temporary_files.h"
#include "core/files/write_all.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/restored_name.h"
#include "filecipher/formats/splice.h"
#include "filecipher/modes/stream_common.h"
#include "hashing/hash_by_name.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <wx/filename.h>

wxString header_terminator()
{
    return translated("end_header_info::");
}

work_file::~work_file()
{
    remove();
}

bool work_file::make(const wxString& base, const std::string* bytes)
{
    // One object holds at most one file, so making a second gives up the first.
    remove();
    const std::string narrow = narrow_file_name(base);
    // Also removes a work file a killed run left beside its base (perhaps plaintext).
    if (narrow.empty() || !file_.make(narrow))
        return false;
    name_ = wide_file_name(file_.name());
    if (bytes) {
        file_step(file_call::write);
        // A partly written file is removed at once, so a false return leaves nothing under name().
        if (!write_all(file_.fd(), bytes->data(), bytes->size())) {
            remove();
            return false;
        }
    }
    return true;
}

bool work_file::rename_to(const wxString& target)
{
    const std::string to = narrow_file_name(target);
    if (!file_.is_made() || to.empty() || !file_.rename_to(to))
        return false;
    name_.clear();
    return true;
}

bool work_file::fill_front(const std::string& bytes)
{
    if (!file_.is_made())
        return false;
    file_step(file_call::write);
    size_t done = 0;
    while (done < bytes.size()) {
        // pwrite names its offset, so bytes past the front stay as they are and the descriptor's
        // position does not move. An interrupted call is repeated; a result of 0 counts as
        // failure, or the loop could spin forever.
        const ssize_t n = ::pwrite(file_.fd(), bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    // The sync comes before success is reported, so a caller that renames afterwards gives the
    // target's name to contents already flushed.
    file_step(file_call::sync);
    return ::fsync(file_.fd()) == 0;
}

bool work_file::rename_keeping_existing(const wxString& target, wxString& kept_as)
{
    const std::string to = narrow_file_name(target);
    if (!file_.is_made() || to.empty() || !keep_existing_file(target, &kept_as))
        return false;
    // The target's name is free by now, but another process may take it between the two steps. The
    // rename refuses to replace, so such a file survives and this call fails.
    file_step(file_call::rename);
    if (!rename_no_replace(file_.name(), to)) {
        // The kept file goes back where it was, if nothing took its name meanwhile.
        if (!kept_as.empty() && rename_no_replace(narrow_file_name(kept_as), to))
            kept_as.clear();
        return false;
    }
    // The rename was done outside file_, which has to be told that the file is gone from its old
    // name.
    file_.handed_on();
    name_.clear();
    return true;
}

bool work_file::remove()
{
    name_.clear();
    return file_.remove();
}

bool may_write_cipher(wxWindow* parent, const wxString& output)
{
    // NO_FOLLOW looks at the link itself, so a symbolic link with a missing destination also
    // counts as existing and is asked about.
    if (!wxFileName::Exists(output, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
        return true;
    return ask_yes_no(parent, translated("The cipher file exists already:\n") + output + translated("\nReplace it?"),
                      true);
}

wxString header_file_base(const wxString& target, const wxString& prefix)
{
    const wxString folder = folder_of(target);
    return folder + prefix + translated("prep_file.pre");
}

header_search find_header_end(const wxString& path, unsigned limit, int64_t& body_offset,
                              std::string& header)
{
    if (!regular_file_exists(path)) {
        newsbox(translated("could not open file to seek terminator"));
        return header_search::not_opened;
    }
    int pos = 0;
    if (!seekterm(path, header_terminator(), pos, limit) || pos <= 0)
        return header_search::not_found;
    stream_input in;
    if (!in.open(path))
        return header_search::not_opened;
    // seekterm reported only a position, so the file is opened again and its first pos bytes are
    // read. On a short read header has already been overwritten; use the outputs only after found.
    header.assign(size_t(pos), '\0');
    size_t got = 0;
    if (!in.read(reinterpret_cast<unsigned char*>(&header[0]), header.size(), got) || got != header.size())
        return header_search::not_found;
    body_offset = pos;
    return header_search::found;
}

wxString token_text(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

wxString hex_of(longnumber& value)
{
    wxString out;
    value.setsize(1);
    value.to_hex(out, 0);
    return out;
}

bool header_mac(longnumber& value, const wxString& path, const longnumber& key, int h,
                const wxString& hash_name, uint32_t offset)
{
    if (!get_lonu_keyed_hash(value, path, key, h, hash_name, true, offset))
        return false;
    value.setsize(1);
    // A 64-byte hash value loses its 16 high bytes here, while a 32-byte one passes uncut.
    if (value.len > 48)
        value.resize(48, 0);
    value.setsize(1);
    return true;
}

std::string utf8_of(const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    return std::string(b.data(), b.length());
}
