// A cipher file that grows while it is deciphered: only the bytes measured at
// the start are read. The progress window's first update appends to the file.
#include "core/progress.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/threefish_file.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Lets a cipher file grow by 5000 bytes in the middle of a decipher call and expects the original
// plaintext back. The test installs a factory whose view does the appending from its update call.
// The factory has no parameter for the file, so path and count are globals, set after enciphering
// and before each decipher call.
std::string growing_file;
int appended = 0;

class appending_view : public progress_view {
public:
    void update(int, const wxString&) override
    {
        // Counts updates, not bytes; the first one alone appends.
        if (appended++ == 0) {
            // The stream closes at the end of this block, so the bytes are in the file before
            // deciphering goes on.
            std::ofstream out(growing_file, std::ios::binary | std::ios::app);
            out << std::string(5000, 'G');
        }
    }
};

std::unique_ptr<progress_view> appending_factory(const wxString&, const wxString&, int)
{
    return std::make_unique<appending_view>();
}

} // namespace

TEST(stream_growth, bytes_added_during_the_call_are_not_deciphered)
{
    temp_dir dir;
    message_log log;
    set_progress_factory(appending_factory);
    const std::string key = "growing key";
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const std::string plain = pattern_bytes(20 * 512 + 77, 8);
    write_bytes(dir.file("g"), plain);
    for (const stream_name& c : all_stream_names()) {
        if (c.h == 480)
            continue;
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(encipher_by(c, dir.file("g"), key, false));
        growing_file = dir.file("g") + c.suffix;
        // Reset after enciphering, so that the one append falls within the decipher call.
        appended = 0;
        log.clear();
        const std::string name = c.name;
        bool ok;
        if (name == "chimera")
            ok = decipher_tolvafishfish_to(0, growing_file, dir.file("o"), k, int(key.size()), 1, 512, 2, c.name, true);
        else if (name == "threefish")
            ok = threefish_decipher_file_to(0, growing_file, dir.file("o"), k, int(key.size()), 0, 128, 2, c.name, true);
        else
            ok = decipher_file_cntmode_mt(0, growing_file, dir.file("o"), k, int(key.size()), 3, c.h, 2, c.name, true);
        ASSERT_TRUE(ok);
        // Without an update the file would not have grown, and the comparison below would prove
        // nothing.
        EXPECT_GT(appended, 0);
        EXPECT_EQ(read_bytes(dir.file("o")), plain);
        // For chimera the growth is also reported in a message, though the call succeeds and the
        // output is right; the others stay silent.
        if (name == "chimera")
            EXPECT_EQ(log.all(), "[T1:ups, this condition in \ndecipher_tolvafishfish should not occur.\n"
                                 "Violation of Integrity?]");
        else
            EXPECT_TRUE(log.lines().empty()) << log.all();
    }
    set_progress_factory(nullptr);
}
