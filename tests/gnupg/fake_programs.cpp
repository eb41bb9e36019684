/*
 * Puts a fresh temporary folder in front of PATH, or makes it the whole PATH, and fills it with
 * shell scripts and symbolic links, so that programs started by name are looked up there first.
 * The destructor puts the saved PATH back and deletes the folder with all it holds.
 */
#include "tests/gnupg/fake_programs.h"
#include "gnupg/gpg_runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

fake_bin::fake_bin(bool with_system_path)
{
    char tmpl[] = "/tmp/qgb.XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : "";
    const char* p = getenv("PATH");
    old_path_ = p ? p : "";
    std::string path = dir_;
    if (with_system_path && !old_path_.empty())
        path += ":" + old_path_;
    setenv("PATH", path.c_str(), 1);
}

fake_bin::~fake_bin()
{
    // A PATH that was unset before comes back as an empty one.
    setenv("PATH", old_path_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void fake_bin::script(const std::string& name, const std::string& body)
{
    std::string file = dir_ + "/" + name;
    {
        // The inner block closes the stream, so the whole text is written before the script can be
        // run.
        std::ofstream out(file, std::ios::trunc);
        out << "#!/bin/sh\n" << body << "\n";
    }
    chmod(file.c_str(), 0755);
}

void fake_bin::link(const std::string& name, const std::string& target)
{
    std::string file = dir_ + "/" + name;
    // symlink() fails on a name that exists, so an earlier entry goes first.
    unlink(file.c_str());
    if (symlink(target.c_str(), file.c_str()) != 0)
        perror("symlink");
}

