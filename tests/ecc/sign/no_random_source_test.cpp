// Signing with no random source: the kernel's getrandom and /dev/urandom
// both refused (a seccomp filter in a child started for it, whose pool was
// never primed). The signature is refused, and the user is told that no
// random source could be read, not that an intruder was at work.
#include "ecc/domains/ellipdomain.h"
#include "ecc/sign/ell_sign.h"
#include "bignum/randpool.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#endif

namespace {

const char child_flag[] = "QV_NO_RANDOM_CHILD";

#if defined(__x86_64__)
// getrandom fails with ENOSYS; an open with the flags the pool opens
// /dev/urandom with (O_RDONLY | O_CLOEXEC) fails with EACCES. The file
// reader opens with O_NOCTTY as well, so documents still read.
bool refuse_random_sources()
{
    const unsigned kernel_flags = O_RDONLY | O_CLOEXEC;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(__u64)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kernel_flags, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

} // namespace

// The child: run only when the test below starts this executable again.
TEST(NoRandomSource, Child)
{
    if (!std::getenv(child_flag))
        GTEST_SKIP() << "started by NoRandomSource.SigningSaysSo";
#if defined(__x86_64__)
    temp_dir dir;
    const std::string doc = dir.file("letter.txt");
    write_bytes(doc, "signed with nothing to draw from\n");
    if (!refuse_random_sources()) {
        std::printf("no filter\n"); // a kernel or container without seccomp filters
        return;
    }
    // The filter holds: a pool of its own gets no bytes either.
    randpool probe;
    unsigned char byte = 0;
    std::printf("probe: %d\n", probe.fill_bytes(1, &byte));
    ellipdomain dom;
    longnumber d = hexnum("5d1f3a0b9c7e6f2a11223344556677889900aabbccddeeff0123456789abcdef");
    d.reduce(dom.q_modul);
    longnumber r(8), s(8);
    wxString hash = "sha4";
    const int result = ell_sign(doc, dom, d, r, s, hash, false, false, nullptr);
    std::printf("ell_sign: %d\n", result);
    std::fflush(stdout);
#endif
}

TEST(NoRandomSource, SigningSaysSo)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the filter is written for x86-64";
#else
    temp_dir dir;
    const std::string out = dir.file("out.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        setenv(child_flag, "1", 1);
        // The child runs its one test, whichever share of the suite this is.
        for (const char* shard : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
            unsetenv(shard);
        execl("/proc/self/exe", "test_ecc", "--gtest_filter=NoRandomSource.Child", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string text = read_bytes(out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    if (text.find("no filter") != std::string::npos)
        GTEST_SKIP() << "no seccomp filter can be installed here";
    ASSERT_NE(text.find("probe: 0"), std::string::npos) << text;
    EXPECT_NE(text.find("ell_sign: -1"), std::string::npos) << text;
    EXPECT_NE(text.find("No random source could be read"), std::string::npos) << text;
    EXPECT_EQ(text.find("Intruder"), std::string::npos) << text;
    EXPECT_EQ(text.find("hash calculation failed"), std::string::npos) << text; // it reached the draw
#endif
}
