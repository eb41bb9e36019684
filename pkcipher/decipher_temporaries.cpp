#include "pkcipher/decipher_temporaries.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

wxString draw_run_tag()
{
    longnumber tag(8);
    tag.makerandom(6);
    wxString hex;
    tag.to_hex(hex, 0);
    return hex;
}

run_files::~run_files()
{
    remove_all();
}

void run_files::remove(size_t i)
{
    if (i < paths_.size() && kept_[i]) {
        const std::string narrow = narrow_file_name(paths_[i]);
        if (!narrow.empty())
            ::unlink(narrow.c_str());
        kept_[i] = false;
    }
}

void run_files::remove_all()
{
    for (size_t i = 0; i < paths_.size(); ++i)
        remove(i);
}

bool run_files::make(const wxString& folder, const std::vector<std::pair<wxString, wxString>>& names, size_t made)
{
    remove_all();
    for (int attempt = 0; attempt < 100; ++attempt) {
        paths_.clear();
        kept_.clear();
        tag_ = draw_run_tag();
        bool taken = false;
        for (size_t i = 0; i < names.size() && !taken; ++i) {
            paths_.push_back(folder + names[i].first + tag_ + names[i].second);
            kept_.push_back(false);
            const std::string narrow = narrow_file_name(paths_.back());
            if (narrow.empty())
                return false;
            if (i >= made) {
                // Reserved only: taken when anything already has the name.
                struct stat st;
                taken = ::lstat(narrow.c_str(), &st) == 0 || errno != ENOENT;
                continue;
            }
            const int fd = ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                if (errno != EEXIST)
                    return (remove_all(), false);
                taken = true;
                continue;
            }
            ::close(fd);
            kept_.back() = true;
        }
        if (!taken)
            return true;
        remove_all();
    }
    return false;
}
