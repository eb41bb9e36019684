#pragma once
// The guard on files that come from outside: they are read only when they
// are regular files. A FIFO, a device or a folder is refused at once, without
// blocking (opening a FIFO with no writer would wait for one; reading a
// device may never end).
#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <wx/string.h>

enum class read_refusal {
    none,
    not_opened,  // missing, not allowed, or a name the file system cannot hold
    not_regular, // a FIFO, a device, a socket or a folder
    too_large,   // longer than the caller's limit
    not_read,    // a read failed
};

// Opens the 8-bit name with flags (O_RDONLY or O_WRONLY, plus extras) when it
// is a regular file; its status in st. The open itself never blocks and the
// descriptor is close-on-exec and blocking again when returned. -1 with why
// set otherwise.
int open_regular(const std::string& narrow_name, int flags, struct stat& st, read_refusal& why);

// Opens a regular file for reading; its status in st. Null with why set otherwise.
// The narrow form takes a name already in the file system's encoding.
FILE* open_regular_file(const wxString& path);
FILE* open_regular_file(const wxString& path, struct stat& st, read_refusal& why);
FILE* open_regular_file(const std::string& narrow_name, struct stat& st, read_refusal& why);

// The whole of a regular file of at most max_bytes into bytes (also when it
// grows while it is read). On a refusal bytes is wiped and empty; the
// buffers the bytes passed through are wiped (they may be plaintext).
read_refusal read_regular_file(const wxString& path, size_t max_bytes, std::string& bytes);
read_refusal read_regular_file(const std::string& narrow_name, size_t max_bytes, std::string& bytes);

// The first max_bytes of a regular file (all of a shorter one); what lies
// beyond is not read. Refusals as above, too_large aside.
read_refusal read_regular_prefix(const wxString& path, size_t max_bytes, std::string& bytes);

// The rest of an open file, appended to bytes; too_large once bytes would
// pass max_bytes (bytes then wiped and empty), not_read after a read error.
read_refusal read_to_end(FILE* f, size_t max_bytes, std::string& bytes);

// True when path names an existing regular file (links followed).
bool regular_file_exists(const wxString& path);
