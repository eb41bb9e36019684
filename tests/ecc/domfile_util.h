#pragma once
// Helpers of the domain-file, domain-test and cap tests.
#include "ecc/domains/ellipdomain.h"
#include "tests/ecc/ecc_test_util.h"

#include <string>
#include <wx/string.h>

wxString wx(const std::string& s);
// Name, numbers, base point and its flag equal.
bool same_domain(const ellipdomain& a, const ellipdomain& b);

// A table case's description as a test name (letters and digits, "_" else).
std::string case_name(const char* what);

// y^2 = x^3 + 4896x + 354 over p = 10007 (3 mod 4); its group has prime order
// 10067 (counted point by point) and (2, 332) generates it.
ellipdomain toy_10007();

// The names in a folder, sorted, one per line ("" for an empty folder).
std::string listing(const std::string& dir);
// What a folder holds, entry by entry (links not followed): each name with
// its kind and a file's content or a link's target, to compare before and after.
std::string folder_state(const std::string& dir);

// While it lives, files can grow to at most bytes and SIGXFSZ is ignored, so
// that a write past the limit fails with EFBIG instead of ending the test.
class file_size_limit {
public:
    explicit file_size_limit(unsigned long bytes);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    unsigned long saved_cur_;
    unsigned long saved_max_;
    void* saved_action_;
};
