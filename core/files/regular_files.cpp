// Opening and reading outside files only when they are regular files.
#include "core/files/regular_files.h"
#include "core/files/file_names.h"
#include "core/secure_memory.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int open_regular(const std::string& name, int flags, struct stat& st, read_refusal& why)
{
    why = read_refusal::not_opened;
    if (name.empty())
        return -1;
    // O_NONBLOCK: opening a FIFO with no writer returns at once, and the
    // status check below turns it away before anything is read or written.
    int fd;
    do {
        fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // A FIFO opened for writing with no reader fails here already, so it is reported as not_opened
    // and not as not_regular.
    if (fd < 0)
        return -1;
    // The check asks the open descriptor, not the name, so the file judged is the one handed back
    // even if the name is changed meanwhile.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = read_refusal::not_regular;
        return -1;
    }
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0)
        (void)::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    why = read_refusal::none;
    return fd;
}

FILE* open_regular_file(const wxString& path)
{
    struct stat st;
    read_refusal why;
    return open_regular_file(narrow_file_name(path), st, why);
}

FILE* open_regular_file(const wxString& path, struct stat& st, read_refusal& why)
{
    return open_regular_file(narrow_file_name(path), st, why);
}

FILE* open_regular_file(const std::string& name, struct stat& st, read_refusal& why)
{
    const int fd = open_regular(name, O_RDONLY, st, why);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        // open_regular has already set why to none, so the failure has to be put back.
        why = read_refusal::not_opened;
        return nullptr;
    }
    return f;
}

namespace {

void wipe_string(std::string& bytes)
{
    // clear() only sets the length to zero and would leave the old bytes in the buffer, so they
    // are overwritten first.
    if (!bytes.empty())
        secure_wipe(&bytes[0], bytes.size());
    bytes.clear();
}

// Reads f until its end or until bytes holds limit bytes; the chunk the
// bytes passed through is wiped.
read_refusal read_up_to(FILE* f, size_t limit, std::string& bytes, bool refuse_more)
{
    std::vector<char> chunk(1 << 16);
    read_refusal result = read_refusal::none;
    // bytes may hold data on entry but no more than limit, as the room is an unsigned difference.
    // With refuse_more the loop goes on at exactly limit bytes: one more read finds either the
    // end, which is accepted, or a byte too many.
    while (bytes.size() < limit || refuse_more) {
        const size_t room = limit - bytes.size();
        // For a limit of 100,000 a prefix read asks for 65,536 bytes and then 34,464, and stops.
        // With refuse_more both reads ask for 65,536, and a second one that brings 34,465 gives
        // too_large.
        const size_t want = refuse_more || room > chunk.size() ? chunk.size() : room;
        const size_t got = std::fread(chunk.data(), 1, want, f);
        if (got == 0)
            break;
        if (got > limit - bytes.size()) {
            result = read_refusal::too_large;
            break;
        }
        bytes.append(chunk.data(), got);
    }
    secure_wipe(chunk.data(), chunk.size());
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (result == read_refusal::none && std::ferror(f))
        result = read_refusal::not_read;
    if (result != read_refusal::none)
        wipe_string(bytes);
    return result;
}

read_refusal read_regular(const std::string& name, size_t max_bytes, std::string& bytes, bool refuse_more)
{
    wipe_string(bytes);
    struct stat st;
    read_refusal why;
    FILE* f = open_regular_file(name, st, why);
    if (!f)
        return why;
    // Refuses by the reported size before reading anything; a file that grows after this check is
    // caught by the count in read_up_to.
    if (refuse_more && (st.st_size < 0 || (unsigned long long)st.st_size > max_bytes)) {
        std::fclose(f);
        return read_refusal::too_large;
    }
    // Reserving the whole size up front keeps append from reallocating, which would free a buffer
    // still holding unwiped content.
    if (st.st_size > 0)
        bytes.reserve(std::min<unsigned long long>((unsigned long long)st.st_size, max_bytes));
    const read_refusal result = read_up_to(f, max_bytes, bytes, refuse_more);
    std::fclose(f);
    return result;
}

} // namespace

read_refusal read_to_end(FILE* f, size_t max_bytes, std::string& bytes)
{
    return read_up_to(f, max_bytes, bytes, true);
}

read_refusal read_regular_file(const wxString& path, size_t max_bytes, std::string& bytes)
{
    return read_regular(narrow_file_name(path), max_bytes, bytes, true);
}

read_refusal read_regular_file(const std::string& narrow_name, size_t max_bytes, std::string& bytes)
{
    return read_regular(narrow_name, max_bytes, bytes, true);
}

read_refusal read_regular_prefix(const wxString& path, size_t max_bytes, std::string& bytes)
{
    return read_regular(narrow_file_name(path), max_bytes, bytes, false);
}

bool regular_file_exists(const wxString& path)
{
    const std::string narrow = narrow_file_name(path);
    struct stat st;
    return !narrow.empty() && ::stat(narrow.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
