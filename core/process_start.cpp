/*
 * Changes signal, dump and core-limit settings of the whole process through direct system calls.
 */
#include "core/process_start.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

void ignore_file_size_signal()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool refuse_core_dumps()
{
    // Both calls run before their results are combined: a failed prctl doesn't skip setrlimit.
    const bool undumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    const struct rlimit none = {0, 0};
    const bool no_core = setrlimit(RLIMIT_CORE, &none) == 0;
    return undumpable && no_core;
}
