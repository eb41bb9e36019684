#pragma once
// The file-system calls of the program's writers (the temporaries, the
// staged and appending outputs, the work files), told to a hook just before
// each is made: tests kill a writer there, at every call in turn. Empty by
// default.
enum class file_call {
    make,         // a temporary is created
    lock,         // and locked
    write,        // bytes written
    sync,         // flushed to the disk
    close,        // closed
    rename,       // renamed into place
    renamed,      // just after a rename
    remove,       // a temporary removed
    truncate,     // cut back
    sweep_open,   // a name looked at by a sweep
    sweep_remove, // a leftover removed by a sweep
};
using file_step_hook = void (*)(file_call);
void set_file_step_hook(file_step_hook hook); // nullptr: no hook
void file_step(file_call call);
