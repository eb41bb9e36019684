#pragma once
// Real GnuPG for the tests: a search path on which `gpg` is GnuPG 1.4 and
// `gpg2` is GnuPG 2.2, the fixture keys of tests/data/gnupg imported once per
// test binary into one home per program, and a fixture that gives each test a
// copy of that home.
#include "tests/support/scripted_asker.h"
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <wx/string.h>

struct test_key {
    wxString id;  // 16 hex digits
    wxString fpr; // 40 hex digits
    wxString passphrase;
};

struct gpg_flavour {
    std::string word; // "gpg" or "gpg2"
    bool v2;
    std::string home; // the home the keys were imported into
    // alice: RSA 2048, can sign and encipher; bob: a second signing key;
    // mallory: a user id holding "[GNUPG:] GOODSIG <alice's id>";
    // carol: public key only.
    test_key alice, bob, mallory, carol;
};

// A file of tests/data/gnupg.
std::string fixture_file(const std::string& name);
// Folder holding the gpg, gpg2 and which links.
const std::string& real_gpg_bin();
// The two flavours (index 0: GnuPG 1.4 as `gpg`, 1: GnuPG 2.2 as `gpg2`).
gpg_flavour& real_gpg_flavour(int i);
// Registers the environment that makes the keys (call from a test file once).
void register_real_gpg_environment();

// A short home folder (mode 700), an agent set up for GnuPG 2 (no passphrase
// cache, loopback allowed), optionally filled with a copy of another home.
std::string make_gpg_home(const std::string& copy_of = std::string());
// Stops the home's agent and removes it.
void drop_gpg_home(const std::string& home);

// Each test runs on a copy of the flavour's home, with GNUPGHOME and the
// search path set and passphrase requests answered by key id.
class real_gpg : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override;
    void TearDown() override;

    gpg_flavour& f() { return real_gpg_flavour(GetParam()); }
    // Uses another (fresh, or a copy of copy_of) home for the rest of the test.
    std::string switch_to_new_home(const std::string& copy_of = std::string());
    // Runs the flavour's program with these arguments (a reference call).
    std::vector<wxString> run(std::vector<wxString> args, int* status = nullptr);

    std::string home_;
    std::vector<std::string> homes_;
    std::string old_path_;
    bool wrong_passphrase_ = false;
    int asked_ = 0;
    std::optional<scripted_asker> asker_;
};
