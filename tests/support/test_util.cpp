#include "tests/support/test_util.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

temp_dir::temp_dir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvant-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path_ = made ? made : "";
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::string run_command(const std::string& command, int* status)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool have_command(const std::string& name)
{
    int status = 0;
    run_command("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

std::string test_data(const std::string& relative)
{
    return std::string(QUORVANT_TEST_DATA) + "/" + relative;
}

stdout_capture::stdout_capture()
{
    std::fflush(stdout);
    char tmpl[] = "/tmp/quorvant-stdout-XXXXXX";
    int fd = mkstemp(tmpl);
    file_ = tmpl;
    saved_ = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

std::string stdout_capture::text()
{
    if (!done_) {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        done_ = true;
        text_ = read_bytes(file_);
        std::remove(file_.c_str());
    }
    return text_;
}

stdout_capture::~stdout_capture()
{
    text();
}
