#include "filecipher/formats/header_files.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/ask_user.h"
#include "core/files/file_names.h"
#include "core/files/temporary_files.h"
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
    remove();
    const std::string narrow = narrow_file_name(base);
    if (narrow.empty())
        return false;
    // Also removes a work file a killed run left beside its base (perhaps plaintext).
    const int fd = make_unheld_temporary(narrow, narrow_);
    if (fd < 0) {
        narrow_.clear();
        return false;
    }
    name_ = wide_file_name(narrow_);
    bool ok = !bytes || write_all(fd, bytes->data(), bytes->size());
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        remove();
    return ok;
}

bool work_file::rename_to(const wxString& target)
{
    const std::string to = narrow_file_name(target);
    if (narrow_.empty() || to.empty() || std::rename(narrow_.c_str(), to.c_str()) != 0)
        return false;
    narrow_.clear();
    name_.clear();
    return true;
}

bool work_file::fill_front(const std::string& bytes)
{
    if (narrow_.empty())
        return false;
    const int fd = ::open(narrow_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool work_file::rename_keeping_existing(const wxString& target, wxString& kept_as)
{
    const std::string to = narrow_file_name(target);
    if (narrow_.empty() || to.empty() || !keep_existing_file(target, &kept_as))
        return false;
    if (!rename_no_replace(narrow_, to)) {
        // The kept file goes back where it was, if nothing took its name meanwhile.
        if (!kept_as.empty() && rename_no_replace(narrow_file_name(kept_as), to))
            kept_as.clear();
        return false;
    }
    narrow_.clear();
    name_.clear();
    return true;
}

void work_file::remove()
{
    if (!narrow_.empty())
        ::unlink(narrow_.c_str());
    narrow_.clear();
    name_.clear();
}

bool may_write_cipher(wxWindow* parent, const wxString& output)
{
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
