#pragma once
// What every executable of the system sets up first thing in main.

// A write past the file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose
// default ends the process and leaves its temporary files behind. Ignored, the
// write fails with EFBIG, and the writer's own failure path cleans up.
void ignore_file_size_signal();
