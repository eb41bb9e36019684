#include "keystore/folder_lock.h"

#include "core/files/file_names.h"
#include "core/translate.h"
#include "filecipher/globals.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct folder_hold {
    int fd = -1;
    std::string folder;
    bool session = false;
    int accesses = 0;
};

folder_hold hold;

void drop()
{
    if (hold.fd >= 0)
        ::close(hold.fd); // the last descriptor of the lock: it goes with it
    hold = folder_hold();
}

// The lock belongs to the open descriptor, which a forked child shares:
// closing the child's copy leaves the parent's lock alone.
void forget_in_child()
{
    if (hold.fd >= 0)
        ::close(hold.fd);
    hold = folder_hold();
}

const int atfork_installed = ::pthread_atfork(nullptr, nullptr, forget_in_child);

enum class taken { yes, in_use, no_lock };

taken take()
{
    (void)atfork_installed;
    const std::string folder = narrow_file_name(secrets_dir);
    if (hold.fd >= 0 && hold.folder == folder)
        return taken::yes;
    drop(); // another folder (only tests move the secrets folder)
    const int fd = folder.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // No folder to lock: whatever the caller does next fails on its own.
    if (fd < 0)
        return taken::no_lock;
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        // A file system without locks: one instance per folder is then the user's care.
        return busy ? taken::in_use : taken::no_lock;
    }
    hold.fd = fd;
    hold.folder = folder;
    return taken::yes;
}

} // namespace

bool hold_secrets_folder()
{
    const taken t = take();
    if (t == taken::yes)
        hold.session = true;
    return t != taken::in_use;
}

bool secrets_folder_held()
{
    return hold.fd >= 0 && hold.session && hold.folder == narrow_file_name(secrets_dir);
}

void release_secrets_folder()
{
    if (hold.accesses > 0)
        hold.session = false; // the running access lets it go
    else
        drop();
}

wxString secrets_folder_in_use_text()
{
    return translated("The secrets folder\n") + secrets_dir +
           translated("\nis in use by another running instance of the program.");
}

secrets_folder_access::secrets_folder_access()
{
    const taken t = take();
    ok_ = t != taken::in_use;
    if (t == taken::yes)
        ++hold.accesses;
}

secrets_folder_access::~secrets_folder_access()
{
    if (!ok_ || hold.fd < 0 || hold.accesses == 0)
        return;
    if (--hold.accesses == 0 && !hold.session)
        drop();
}
