/*
 * Puts the global session state back to its start values around each test and can write a complete
 * installation into a temporary folder. The constructor points secrets_dir at that folder, and the
 * destructor removes the hooks and releases the folder. An installation depends on globals set in
 * order: key_of reads login_salt and stretchfactor, so both must stand before a key is derived.
 * The free helpers turn numbers, file modes and folders into values a test can compare.
 */
#include "tests/session/session_fixture.h"

#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "keystore/folder_lock.h"
#include "keystore/globals.h"
#include "session/first_run.h"
#include "session/globals.h"
#include "session/passphrase_files.h"
#include "session/session_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>


namespace {

const char* const fixed_salt = "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0";


} // namespace

session_fixture::session_fixture()
{
    secrets_dir = wxString::FromUTF8(dir.path().c_str());
    logged_in = 0;
    last_activity_time = 0;
    quit_requested = 0;
    stretchfactor = 1;
    login_salt.clear();
    load_placeholder_session_key();
}

session_fixture::~session_fixture()
{
    set_login_dialog(nullptr);
    set_session_clock(nullptr);
    release_secrets_folder();
    secrets_dir = "x_secrets";
}

longnumber session_fixture::key_of(const wxString& passphrase, bool legacy) const
{
    longnumber key(8);
    EXPECT_TRUE(kyprep(key, passphrase, &login_salt, &stretch_domain, stretchfactor,
                       unsigned(login_key_length), legacy));
    return key;
}

void session_fixture::install(const wxString& passphrase, bool with_lists)
{
    login_salt.from_hex(fixed_salt);
    ASSERT_TRUE(write_salt_file(fixed_salt, 1));
    stretchfactor = 1;
    longnumber key = key_of(passphrase);
    longnumber value(8);
    ASSERT_TRUE(check_value(key, passphrase_byte_count(passphrase, false), login_salt.setsize(1), value));
    write_bytes(path("paphr_hash.tolva"), check_file_bytes(value));
    if (with_lists) {
        ASSERT_EQ(blank_missing_lists(key), 4);
    }
}

std::string hex_of(longnumber v)
{
    // v is a copy, so resizing it here leaves the caller's number as it was.
    wxString out;
    v.setsize(1);
    v.to_hex(out, 0);
    return std::string(out.utf8_str());
}

unsigned file_mode(const std::string& path)
{
    struct stat st;
    // A file that cannot be examined gives 0, the same as a file with no mode bits set.
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return unsigned(st.st_mode & 07777);
}

#include <dirent.h>

std::map<std::string, std::string> folder_snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    DIR* d = ::opendir(folder.c_str());
    // A folder that cannot be opened gives an empty map, just like an empty folder.
    if (!d)
        return files;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        files[name] = read_bytes(folder + "/" + name);
    }
    ::closedir(d);
    return files;
}
