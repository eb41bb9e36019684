#pragma once
// What every executable of the system sets up first thing in main.

// A write past the file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose
// default ends the process and leaves its temporary files behind. Ignored, the
// write fails with EFBIG, and the writer's own failure path cleans up.
void ignore_file_size_signal();

// Keys, the session key and the pool state live in this process's memory:
// a crash must not write them to a core file. The process becomes
// undumpable (no core, no attaching by the same user) and its core size
// limit 0, soft and hard; secure memory is also marked not to be dumped
// (core/secure_memory.h). False when one of the two calls failed.
bool refuse_core_dumps();
