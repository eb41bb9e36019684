#pragma once
// A secrets folder for the session tests: secrets_dir points into a fresh
// temporary folder, the session state starts as at program start, and the
// user is the scripted answerer.
#include "bignum/longnumber.h"

#include <deque>
#include <string>
#include <wx/string.h>

#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

class session_fixture {
public:
    session_fixture();
    ~session_fixture();

    temp_dir dir;
    std::string path(const std::string& name) const { return dir.file(name); }

    // A finished installation for the passphrase: "salt.txt" with a fixed
    // salt and factor 1, the check file, and blank lists locked under its key.
    void install(const wxString& passphrase, bool with_lists = true);
    longnumber key_of(const wxString& passphrase, bool legacy = false) const;

    scripted_asker user;
};

std::string hex_of(longnumber v);
// Mode bits of a file (e.g. 0600).
unsigned file_mode(const std::string& path);

// Every file of a folder with its bytes.
#include <map>
std::map<std::string, std::string> folder_snapshot(const std::string& folder);
