#pragma once
// Shared by the appended cipher tests: the first-level header as the
// public-key encipherment builds it, and the (p, r, h) it passes per name.
#include <cstdint>
#include <string>
#include <vector>

struct appended_name {
    const char* name;
    const char* suffix; // of the whole-file cipher of the same name
    int p, r, h;
};
// "F_cnt_1c", "F_cnt_1d", "G_wrb_8y" (4, 3, 480); "flight", "flightx" (2, 1, 480);
// "chimera" (2, 1, 512); "threefish" (0, 0, 128).
const std::vector<appended_name>& appended_names();

// 30 pattern bytes with no "X:" pair, " fnam: ", the name with blanks as "_"
// and "X:" as "X_", blanks blanks, " X:".
std::string first_level_header(const std::string& name, size_t blanks, uint32_t seed);
// The same with a stored token as it stands (no replacements).
std::string raw_first_level_header(const std::string& lead30, const std::string& token, size_t blanks);
