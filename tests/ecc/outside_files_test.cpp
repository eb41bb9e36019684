// The readers of outside files (the domain list, single-domain files, the
// capped file) take regular files only, refuse what is not one at once (a FIFO
// with no writer must not block them) and refuse files too large to be what
// they claim, unread.
#include "ecc/domains/domain_files.h"
#include "ecc/domains/domain_list_file.h"
#include "ecc/cap/nada_cap.h"

#include "tests/ecc/domfile_util.h"
#include "tests/support/test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct outside_case {
    const char* what;
    // Makes the file under test in the folder; false when it cannot be made here.
    bool (*make)(const std::string& path);
    // What each reader says.
    const char* list_said;
    const char* domfile_said;
    bool decap_refuses; // the capped-file reader (a large regular file is its to judge)
};

bool sparse(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

const char* const list_special = "domain-list file is not a regular file\nnot read.";
const char* const domfile_special = "elliptic-domain-file is not a regular file\nnot read.";

const outside_case cases[] = {
    {"a FIFO with no writer", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, list_special,
     domfile_special, true},
    {"a link to /dev/zero", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
     list_special, domfile_special, true},
    {"a link to /dev/urandom", [](const std::string& p) { return ::symlink("/dev/urandom", p.c_str()) == 0; },
     list_special, domfile_special, true},
    {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, list_special,
     domfile_special, true},
    {"a sparse file of 2 GiB", [](const std::string& p) { return sparse(p, off_t(2) << 30); },
     "domain-list file is too large\nnot read.", "elliptic-domain-file is too large\nnot read.", false},
    {"a file one byte over the single-domain limit",
     [](const std::string& p) { return sparse(p, off_t(domfile_max_file_bytes) + 1); },
     "error reading ellipse list file.\naborting", "elliptic-domain-file is too large\nnot read.", false},
};

} // namespace

TEST(outside_files, readers_refuse_what_is_not_a_regular_file_of_bounded_size)
{
    for (const outside_case& c : cases) {
        temp_dir dir;
        const std::string path = dir.file("input");
        ASSERT_TRUE(c.make(path)) << c.what;
        const std::string before = folder_state(dir.path());

        domainlist list;
        stdout_capture out_list;
        EXPECT_EQ(read_list(list, wx(path), true), 0) << c.what;
        EXPECT_EQ(out_list.text(), c.list_said) << c.what;
        EXPECT_EQ(list.count, 0u) << c.what;

        ellipdomain target, unchanged;
        stdout_capture out_dom;
        EXPECT_EQ(read_domfile(target, wx(path)), 0) << c.what;
        EXPECT_EQ(out_dom.text(), c.domfile_said) << c.what;
        EXPECT_TRUE(same_domain(target, unchanged)) << c.what;

        if (c.decap_refuses) {
            int offset = -1;
            stdout_capture out_decap;
            EXPECT_FALSE(decap_file(wxT("intrinsic"), wx(path), wx(dir.file("d")), wxT("X:"), ellpoint(), offset,
                                    true, true, false))
                << c.what;
            EXPECT_EQ(out_decap.text(), "Error\ncould not open file to de-cap!\nDo Nothing.") << c.what;
        }
        EXPECT_EQ(folder_state(dir.path()), before) << c.what;
    }
}
