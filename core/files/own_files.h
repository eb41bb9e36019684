#pragma once
// Files written where they stand, with no temporary: names of the program's
// own that a later step fills or a rename replaces, and the work files it
// already holds. Every other output goes through a staged output.
#include <string>

// A name of our own: a file made new (O_EXCL, no link followed, mode 0600)
// holding the given bytes, or empty. Removed when the object goes unless kept.
class own_new_file {
public:
    own_new_file() = default;
    ~own_new_file() { remove(); }
    own_new_file(const own_new_file&) = delete;
    own_new_file& operator=(const own_new_file&) = delete;

    // 1 made; 0 the name is taken; -1 any other failure (nothing left then).
    int make(const std::string& path, const std::string& bytes = std::string());
    // The file is the caller's from now on: it stays.
    void keep() { path_.clear(); }
    void remove();

private:
    std::string path_;
};

// Opens for writing a file the program made itself (a work file it holds,
// an own_new_file), emptied first when empty_it is set: no link followed,
// and never a FIFO or device. -1 on failure.
int open_own_file(const std::string& path, bool empty_it);

// Opens path for writing where it stands, made or emptied as fopen's "wb"
// would (mode 0666 less the umask): for outputs the caller's own work files
// hold, or names the caller gives. -1 on failure.
int open_output_in_place(const std::string& path);
