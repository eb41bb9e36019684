// Names are converted with wxConvLibc, never with a converter chosen per
// call: a name written under one encoding and read back under another would
// be a different file.
#include "core/files/file_names.h"

#include <sys/stat.h>

std::string narrow_file_name(const wxString& name)
{
    const wxCharBuffer narrow = name.mb_str(wxConvLibc);
    if (!narrow.data() || (narrow.length() == 0 && !name.empty()))
        return std::string();
    return std::string(narrow.data(), narrow.length());
}

wxString wide_file_name(const std::string& narrow)
{
    return wxString(narrow.c_str(), wxConvLibc);
}

long narrow_path_length(const wxString& path)
{
    if (path.empty())
        return 0;
    const std::string narrow = narrow_file_name(path);
    return narrow.empty() ? -1 : long(narrow.size());
}

bool same_file(const wxString& a, const wxString& b)
{
    return same_file(narrow_file_name(a), narrow_file_name(b));
}

bool same_file(const std::string& na, const std::string& nb)
{
    if (!na.empty() && na == nb)
        return true;
    struct stat sa, sb;
    if (na.empty() || nb.empty() || ::stat(na.c_str(), &sa) != 0 || ::stat(nb.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
