/*
 * Builds a small secrets folder in a temporary directory, locked under K1, and gives the recoding
 * tests the means to look into it afterwards. The constructor points the global secrets_dir at the
 * folder, sets the global session_key to K1, and then locks four lists and writes a domain list
 * with its MAC. Reading a list back works on a scratch copy, so looking never alters what a later
 * snapshot compares. The destructor resets both globals, because they outlive the fixture.
 */
#include "tests/session/recode_fixture.h"
#include "keystore/globals.h"

#include "filecipher/globals.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/unlock_file.h"
#include "hashing/mac_file.h"
#include "keystore/lists/secret_lists.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lock_file and unlock_file get a number of their own this way, and the caller's const key is not
// passed to them.
longnumber copy_of(const longnumber& key)
{
    longnumber k(8);
    k.assign(key, 0);
    return k;
}

std::string narrow(const wxString& s)
{
    return std::string(s.utf8_str());
}

bool unlock_c3(const wxString& path, const longnumber& key)
{
    longnumber k = copy_of(key);
    return unlock_file(path, k, "Csqdjv_3_7", 0, 1);
}

bool lock_c3(const wxString& path, const longnumber& key)
{
    longnumber k = copy_of(key);
    return lock_file(path, k, "Csqdjv_3_7", 0);
}

longnumber key_of(const char* hex)
{
    longnumber k(8);
    k.from_hex(hex);
    return k;
}

// Enciphers a scalar under key and writes it as hex, the form a private key record carries after
// "d:". scalar_of in the recoding tests goes the opposite way with the same cipher name, so the
// two must change together.
std::string d_text(const char* scalar_hex, const longnumber& key)
{
    longnumber d = key_of(scalar_hex);
    d.lonu_encipher(key, "Csqdjv_3_7");
    d.setsize(1);
    wxString out;
    d.to_hex(out, 0);
    return narrow(out);
}

// Adds one entry per file, keyed by its path below the starting folder, and descends into
// subfolders, as in "recode_staging.abc123/commit". A folder that cannot be opened adds nothing.
void snapshot_into(const std::string& dir, const std::string& prefix,
                   std::map<std::string, std::string>& out)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Without this the descent would enter the same folder again and again.
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        // lstat does not follow links, so a link to a folder is not descended into.
        struct stat st;
        ::lstat(path.c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            // The marker makes an empty folder show up when two snapshots are compared.
            out[prefix + name] = "<dir>";
            snapshot_into(path, prefix + name + "/", out);
        } else {
            out[prefix + name] = read_bytes(path);
        }
    }
    ::closedir(d);
}

} // namespace

recode_fixture::recode_fixture(bool older_public, bool empty_lists)
{
    k1 = key_of("5a17c0ffee0123456789abcdef0123456789abcdef0123456789abcdef012345"
                "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcd01");
    k2 = key_of("9e3779b97f4a7c15f39cc0605cedc8341082276bf3a27251f86c6a11d0c18e95"
                "2767f0b153d27b7f0347045b5bf1827f01886f0928403002c1d64ba40f335e36");
    k3 = key_of("0badc0de");
    // The global names one folder at a time: when a test builds a second fixture, recoding calls
    // act on that one's folder from then on.
    secrets_dir = dir.path();
    // The session's key: the one the files are under.
    session_key.assign(k1, 0);

    private_keys = {{"alice_2026", "Alice_Example", "p256r1", "1d219d1c54d07a8d259328a5781ffec3c3d99bd253b337d31d313aa0f9183b"},
                    {"bob.key", "Bob_B.", "stretchdom_253", "7f00000000000000000000000000000000000000000000000000000000000001"}};
    std::string names, pub_names, pub_keys;
    // With empty_lists the texts stay empty, but four locked list files are still made below.
    if (!empty_lists) {
        for (const fixture_key& k : private_keys) {
            names += " id: " + k.id + " Name: " + k.name + " \n";
            private_list_text += " id: " + k.id + " Name: " + k.name + " \n DomainName: " + k.domain +
                                 " d: " + d_text(k.scalar_hex, k1) + " \n";
        }
        pub_names = " id: carol Name: Carol_C \n id: dave Name: Dave \n";
        pub_keys = " id: carol Name: Carol_C \n DomName: p256r1 Ax: 8bd2aeb9cb7e57cb2c4b482ffc81b7af"
                   " Ay: 547f \n id: dave Name: Dave \n DomName: stretchdom_253 Ax: 01 Ay: 02 \n";
    }
    lock_list("ell_knamfile.knf", names, k1);
    lock_list("ell_Keyfile.kyf", private_list_text, k1);
    lock_list("e_ell_knamfile.knf", pub_names, k1);
    lock_list("e_ell_Keyfile.kyf", pub_keys, k1, older_public);

    list_path = dir.file("ellipse_list.els");
    write_bytes(list_path, "name: p256r1\n(a domain list)\nend_of_list\n");
    // The MAC covers the list's bytes, so it must be written after them.
    write_mac_file(k1, list_path, "sha4", "Uqvjhc_j8");
}

recode_fixture::~recode_fixture()
{
    secrets_dir = "x_secrets";
    session_key.clear();
}

// Removes both at-rest forms before locking, so that an earlier one does not stay beside the new
// one. A failed ASSERT leaves this helper but not the test that called it.
void recode_fixture::lock_list(const std::string& name, const std::string& text, const longnumber& key,
                               bool older_form)
{
    const std::string path = dir.file(name);
    ::unlink((path + "_c3").c_str());
    ::unlink((path + "_cph").c_str());
    write_bytes(path, text);
    // The public key list alone has a "_cph" form; the other three are locked as "_c3" whatever
    // older_form says.
    const bool cph = name == "e_ell_Keyfile.kyf" && !older_form;
    ASSERT_TRUE(cph ? current_secret_list_locks().lock_cph(path, key) : lock_c3(path, key)) << name;
}

bool recode_fixture::read_list(const std::string& name, const longnumber& key, std::string& out) const
{
    temp_dir scratch;
    const std::string from = dir.file(name);
    const std::string to = scratch.file(name);
    bool copied = false;
    // "_cph" comes first and the copying stops at one form, so a "_c3" file beside it is ignored
    // here. A test that cares about such a leftover must look for the file itself.
    for (const char* suffix : {"_cph", "_c3"})
        if (!copied && file_exists(from + suffix)) {
            write_bytes(to + suffix, read_bytes(from + suffix));
            copied = true;
        }
    if (!copied)
        return false;
    const bool cph = file_exists(to + "_cph");
    const bool ok = cph ? current_secret_list_locks().unlock_cph(to, key) : unlock_c3(to, key);
    // On failure out keeps its old content.
    if (ok)
        out = read_bytes(to);
    return ok;
}

bool recode_fixture::mac_verifies(const longnumber& key) const
{
    // The hash name and the word must be those the constructor gave write_mac_file, or the MAC
    // would not verify even under the right key.
    wxString mac = "default";
    return check_mac_file(key, list_path, mac, "sha4", "Uqvjhc_j8", true);
}

std::map<std::string, std::string> recode_fixture::snapshot() const
{
    std::map<std::string, std::string> out;
    snapshot_into(dir.path(), "", out);
    return out;
}

bool recode_fixture::has_staging_folder() const
{
    for (const auto& [name, bytes] : snapshot())
        if (name.rfind("recode_staging.", 0) == 0)
            return true;
    return false;
}
