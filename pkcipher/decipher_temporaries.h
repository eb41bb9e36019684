#pragma once
// The temporary files of one decipher run: each named by a prefix, the run
// tag (six pool bytes in lower-case hex) and an ending, in the cipher file's
// folder; all made new (O_EXCL, 0600), a new tag drawn when any name is
// taken. Every file not handed on is removed when the object goes.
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

    // names: {prefix, ending} pairs; folder with its trailing separator.
    // Reserved only (not made) are the pairs after the first made ones.
    bool make(const wxString& folder, const std::vector<std::pair<wxString, wxString>>& names, size_t made);
    const wxString& path(size_t i) const { return paths_[i]; }
    const std::vector<wxString>& paths() const { return paths_; }
    const wxString& tag() const { return tag_; }
    // The file at i is no longer ours (renamed into its final place).
    void release(size_t i) { kept_[i] = false; }
    void remove(size_t i);
    void remove_all();

private:
    wxString tag_;
    std::vector<wxString> paths_;
    std::vector<bool> kept_;
};
