#pragma once
// Putting bytes into a file descriptor: every byte or a clear failure.
#include <cstddef>
#include <cstdint>
#include <string>

// Writes all n bytes to fd, going on after EINTR and short writes; false on
// any error (a full disk, a closed pipe, a write that makes no progress).
bool write_all(int fd, const void* bytes, size_t n);

// Starts the disk writing of what fd got since kicked (offsets from base)
// every MiB, so that the flush at the end finds little left.
void kick_writeback(int fd, uint64_t base, uint64_t written, uint64_t& kicked);

// A new file at the 8-bit path that must not replace anything (O_EXCL, no
// link followed, mode 0600) with exactly these bytes, flushed to the disk.
// False on any failure, and then nothing is left under the path.
bool write_new_file(const std::string& path, const void* bytes, size_t n);

// Flushes what stands under path (a file, or a folder's entries when
// folder is set) to the disk; false when it cannot be opened or flushed.
bool sync_to_disk(const std::string& path, bool folder);

// A new file at to, as write_new_file makes it, with the bytes of the
// regular file from (no link followed; a FIFO or device is refused without
// blocking). False on any failure, and then nothing is left under to.
bool copy_to_new_file(const std::string& from, const std::string& to);
