#pragma once
// Helpers of the domain-file, domain-test and cap tests.
#include "ecc/ellipdomain.h"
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
