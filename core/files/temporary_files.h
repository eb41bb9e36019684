#pragma once
// The program's temporaries, and sweeping away those a kill left.
//
// Every temporary has the one name form "<base>.~quorvant<d>" (d one digit
// of temporary_slots), in base's folder: a mark no user gives a file, and a
// name the next writer of the same base can find without reading the folder
// (the cost of a write never grows with its folder). A writer holds an
// advisory lock (flock) on its temporary from the making until the file is
// renamed into place or removed.
//
// A file is taken for a leftover, and removed, only when all of these hold:
// its name is exactly of that form, it is a regular file of this user with
// one link (never a symlink, a folder, a hard link of some other file), and
// no running writer holds its lock. Anything else stays, whatever its name.
#include <string>
#include <vector>

constexpr int temporary_slots = 8;

// "<base>.~quorvant<slot>".
std::string temporary_name(const std::string& base, int slot);

// True when the last component of path is "<something>.~quorvant<d>".
bool has_temporary_form(const std::string& path);

// What a sweep found at one exact name.
enum class sweep_result {
    clean,  // nothing left there, or only what is not ours (left alone)
    held,   // a running writer's: left alone
    failed, // a leftover of ours that could not be removed
};

// Removes the leftover at path if it is one (see above), and first the
// temporaries made on top of it ("<path>.~quorvant<d>").
sweep_result remove_if_leftover(const std::string& path);

// Removes the leftovers of base at every slot; false when one could not be
// removed (it may hold plaintext: the caller reports a failure).
bool remove_leftovers_of(const std::string& base);

// The names in folder, "." and ".." left out (none when it cannot be read).
std::vector<std::string> names_in_folder(const std::string& folder);

// For the program's own folders, once per start: every leftover of the
// form in folder, whatever its base. False when one could not be removed.
bool remove_leftovers_in(const std::string& folder);

// A temporary of ours beside base: made new (O_EXCL, no link followed, mode
// 0600, close-on-exec) at a free slot after the leftovers of base are swept,
// and held until it is renamed into place or removed. While it is held, a
// staged output aimed at its name writes into it in place (no temporary on
// top of a temporary).
class held_temporary {
public:
    held_temporary() = default;
    ~held_temporary(); // removes the file unless it was renamed away
    held_temporary(const held_temporary&) = delete;
    held_temporary& operator=(const held_temporary&) = delete;

    bool make(const std::string& base);
    // Makes exactly "<base>.~quorvant<slot>", with no sweep (the caller's
    // set of names has swept its own); false when it is taken.
    bool make_at(const std::string& base, int slot);
    bool is_made() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    // Renames onto target (replacing what is there), held until done; the
    // file is then no longer ours.
    bool rename_to(const std::string& target);
    // The file has gone to another name by the caller's own rename.
    void handed_on();
    // Renames other's file onto this one's name (this one's file goes) and
    // holds it from then on; other is left empty.
    bool take_over(held_temporary& other);
    // Removes the file; false when it is there and could not be removed.
    bool remove();

private:
    void release();
    int fd_ = -1;
    std::string name_;
};

// A folder of ours of the same name form ("<base>.~quorvant<d>", mode 0700):
// made new at a free slot, or an existing one taken, and held (flock on the
// folder, no link followed) while the object lives. Its contents and its
// removal are the caller's; it is never swept as a file is.
class held_folder {
public:
    held_folder() = default;
    ~held_folder() { release(); }
    held_folder(const held_folder&) = delete;
    held_folder& operator=(const held_folder&) = delete;

    // False when every slot is taken or a folder cannot be made or held
    // (a folder made but not held is removed again).
    bool make(const std::string& base);
    // Holds the existing folder path: 1 held; 0 another holds it; -1 it
    // cannot be opened as a folder.
    int hold(const std::string& path);
    bool is_held() const { return fd_ >= 0; }
    const std::string& name() const { return name_; }
    // Lets the lock go; the folder stays.
    void release();

private:
    int fd_ = -1;
    std::string name_;
};

// True when path names a temporary this process holds (the very file).
bool held_by_this_process(const std::string& path);
