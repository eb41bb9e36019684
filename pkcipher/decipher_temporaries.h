#pragma once
// The temporary files of one decipher run, in the cipher file's folder: each
// "<prefix><cipher file name><ending>.~quorvant<d>" (core/files/
// temporary_files.h), all at one slot d; the made ones held while the run
// works on them. What a killed run left under those names goes first (the
// next decipherment of the same file finds it by name). Every file not
// handed on is removed when the object goes.
#include "core/files/temporary_files.h"

#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

// Six bytes from random_pool as longnumber::to_hex writes them.
wxString draw_run_tag();

class run_files {
public:
    run_files() = default;
    ~run_files();
    run_files(const run_files&) = delete;
    run_files& operator=(const run_files&) = delete;

    // names: {prefix, ending} pairs, beside the file cipher_path.
    // Reserved only (not made) are the pairs after the first made ones.
    bool make(const wxString& cipher_path, const std::vector<std::pair<wxString, wxString>>& names, size_t made);
    const wxString& path(size_t i) const { return paths_[i]; }
    const std::vector<wxString>& paths() const { return paths_; }
    const wxString& tag() const { return tag_; }
    // The file at i is no longer ours (renamed into its final place).
    void release(size_t i);
    // The file at from takes the name of the one at to (which goes), and a
    // new empty file is made at from.
    bool pass_on(size_t from, size_t to);
    // False when a file of ours could not be removed.
    bool remove(size_t i);
    bool remove_all();

private:
    wxString tag_;
    int slot_ = 0;
    std::vector<std::string> bases_;
    std::vector<wxString> paths_;
    std::vector<std::unique_ptr<held_temporary>> held_;
};
