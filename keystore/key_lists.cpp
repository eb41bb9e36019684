/*
 * Names the four key lists, builds their paths in the secrets folder and opens a path for reading
 * only when it leads to a regular file.
 */
#include "keystore/key_lists.h"

#include "core/translate.h"
#include "filecipher/globals.h"
#include "hashing/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const private_name_list = "ell_knamfile.knf";
const char* const private_key_list = "ell_Keyfile.kyf";
const char* const public_name_list = "e_ell_knamfile.knf";
const char* const public_key_list = "e_ell_Keyfile.kyf";

wxString key_list_path(const char* name)
{
    return secrets_dir + "/" + translated(name);
}

std::FILE* open_regular_file(const wxString& path)
{
    const std::string narrow = narrow_file_name(path);
    if (narrow.empty())
        return nullptr;
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(narrow.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Checked on the open descriptor, not on the path, so the file tested is the file that is
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "r");
    // fdopen owns the descriptor only when it succeeds; after a failure it must be closed here.
    if (!f)
        ::close(fd);
    return f;
}
