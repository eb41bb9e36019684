/*
 * Owns the temporary files of one run. make finds a slot number at which all the wanted names are
 * free, creates the first of them and only reserves the others; the callers then reach each file
 * by its index. Files leave the run through release or remove, and the destructor removes the
 * remaining ones.
 */
#include "pkcipher/decipher_temporaries.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/files/temporary_files.h"
#include "filecipher/restored_name.h"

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

void run_files::release(size_t i)
{
    if (i < held_.size())
        held_[i]->handed_on();
}

bool run_files::remove(size_t i)
{
    // An index out of range counts as removed.
    return i >= held_.size() || held_[i]->remove();
}

bool run_files::remove_all()
{
    bool ok = true;
    // remove stands left of &&, so one failure does not keep the later files from being removed.
    for (size_t i = 0; i < held_.size(); ++i)
        ok = remove(i) && ok;
    return ok;
}

bool run_files::pass_on(size_t from, size_t to)
{
    if (from >= held_.size() || to >= held_.size() || !held_[to]->take_over(*held_[from]))
        return false;
    // The source name gets a fresh file at the same slot, so the stored paths stay valid.
    return held_[from]->make_at(bases_[from], slot_);
}

bool run_files::make(const wxString& cipher_path, const std::vector<std::pair<wxString, wxString>>& names, size_t made)
{
    remove_all();
    bases_.clear();
    paths_.clear();
    held_.clear();
    // Drawn as it always was: the pool's later draws stay where they were.
    tag_ = draw_run_tag();
    const wxString folder = folder_of(cipher_path);
    const wxString file = cipher_path.Mid(folder.length());
    for (const auto& n : names) {
        const std::string base = narrow_file_name(folder + n.first + file + n.second);
        if (base.empty() || !remove_leftovers_of(base))
            return false;
        bases_.push_back(base);
        held_.push_back(std::unique_ptr<held_temporary>(new held_temporary));
    }
    for (int slot = 0; slot < temporary_slots; ++slot) {
        bool taken = false;
        // All names share one slot. If "sb_" is free at slot 0 but "s3_" is taken, the "sb_" file
        // just made is removed and both are tried at slot 1.
        for (size_t i = 0; i < bases_.size() && !taken; ++i) {
            const std::string path = temporary_name(bases_[i], slot);
            if (i >= made) {
                // Reserved only: taken when anything already has the name.
                struct stat st;
                // An lstat error other than "no such file" leaves the name in doubt, so it counts
                // as taken.
                taken = ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
            } else {
                taken = !held_[i]->make_at(bases_[i], slot);
            }
        }
        if (!taken) {
            slot_ = slot;
            for (const std::string& base : bases_)
                paths_.push_back(wide_file_name(temporary_name(base, slot)));
            return true;
        }
        remove_all();
    }
    return false;
}
