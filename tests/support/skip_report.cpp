/*
 * Writes one line to a log for each skipped test case. install_skip_report adds a listener to
 * Google Test when the environment names a log, and the listener then acts at the end of each
 * case. Trouble with the log does not fail a test.
 */
#include "tests/support/skip_report.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

class skip_report : public ::testing::EmptyTestEventListener {
public:
    skip_report(std::string log, std::string executable) : log_(std::move(log)), executable_(std::move(executable))
    {
    }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult* result = info.result();
        if (!result || !result->Skipped())
            return;
        std::string why;
        // The first skipped part gives the reason; later ones are ignored.
        for (int i = 0; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).skipped()) {
                why = result->GetTestPartResult(i).message();
                break;
            }
        // Tabs separate the fields and a newline ends the record, so neither may occur inside the
        // reason.
        for (char& c : why)
            if (c == '\n' || c == '\t')
                c = ' ';
        if (why.empty())
            why = "(no reason given)";
        const std::string line =
            executable_ + "\t" + info.test_suite_name() + "." + info.name() + "\t" + why + "\n";
        // One write per line on an appending file: shares running side by side do not mix lines.
        const int fd = open(log_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        if (write(fd, line.data(), line.size()) < 0) {
            // A lost line only shortens the summary.
        }
        close(fd);
    }

private:
    std::string log_, executable_;
};

} // namespace

void install_skip_report(const char* argv0)
{
    const char* log = std::getenv("QUORVANT_SKIP_LOG");
    // Unset and empty both mean no listener. An appended listener belongs to Google Test, which
    // deletes it.
    if (!log || !*log)
        return;
    std::string executable = argv0 ? argv0 : "?";
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept; "build/tests" gives
    // "tests".
    executable = executable.substr(executable.find_last_of('/') + 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new skip_report(log, executable));
}
