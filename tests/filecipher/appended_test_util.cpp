/*
 * Supplies the table of appended ciphers and builds first-level headers, cleaning the lead bytes
 * and the name so that neither holds the "X:" that ends the header.
 */
#include "tests/filecipher/appended_test_util.h"
#include "tests/filecipher/stream_test_util.h"

const std::vector<appended_name>& appended_names()
{
    static const std::vector<appended_name> names = {
        {"F_cnt_1c", "_1c", 4, 3, 480}, {"F_cnt_1d", "_1d", 4, 3, 480}, {"G_wrb_8y", "_1b", 4, 3, 480},
        {"flight", "_fl", 2, 1, 480},   {"flightx", "_fx", 2, 1, 480},  {"chimera", "_ff", 2, 1, 512},
        {"threefish", "_tf", 0, 0, 128},
    };
    return names;
}

namespace {
void replace_all(std::string& s, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement containing the searched text
    // cannot loop forever.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}
} // namespace

std::string raw_first_level_header(const std::string& lead30, const std::string& token, size_t blanks)
{
    return lead30 + " fnam: " + token + std::string(blanks, ' ') + " X:";
}

std::string first_level_header(const std::string& name, size_t blanks, uint32_t seed)
{
    std::string lead = pattern_bytes(30, seed);
    // Redraws a colon that follows an X, with a new seed each time, until another byte comes up.
    for (size_t i = 0; i + 1 < lead.size(); ++i)
        while (lead[i] == 'X' && lead[i + 1] == ':')
            lead[i + 1] = pattern_bytes(1, seed += 7)[0];
    std::string token = name;
    replace_all(token, " ", "_");
    replace_all(token, "X:", "X_");
    return raw_first_level_header(lead, token, blanks);
}
