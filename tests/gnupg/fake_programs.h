#pragma once
// Small shell scripts standing in for a program on the search path, and the
// test's passphrase source.
#include <string>
#include <vector>
#include <wx/string.h>

// A short temporary folder holding scripts; while it lives, the search path
// starts with it (with_system_path) or is it alone.
class fake_bin {
public:
    explicit fake_bin(bool with_system_path = true);
    ~fake_bin();
    fake_bin(const fake_bin&) = delete;
    fake_bin& operator=(const fake_bin&) = delete;

    // Writes an executable "#!/bin/sh" script of that name.
    void script(const std::string& name, const std::string& body);
    // A symbolic link of that name to a real program.
    void link(const std::string& name, const std::string& target);
    const std::string& path() const { return dir_; }

private:
    std::string dir_;
    std::string old_path_;
};

