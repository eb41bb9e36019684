#include "tests/filecipher/stream_test_util.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/threefish_file.h"

#include <algorithm>
#include <filesystem>

std::string xor_bytes(const std::string& a, const std::string& b)
{
    std::string out(std::min(a.size(), b.size()), '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(a[i] ^ b[i]);
    return out;
}

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

const std::vector<stream_name>& all_stream_names()
{
    static const std::vector<stream_name> names = {
        {"F_cnt_1c", "_1c", 480}, {"F_cnt_1c", "_1c", 512}, {"F_cnt_1d", "_1d", 480},
        {"F_cnt_1d", "_1d", 512}, {"G_wrb_8y", "_1b", 480}, {"G_wrb_8y", "_1b", 512},
        {"flight", "_fl", 480},   {"flight", "_fl", 512},   {"flightx", "_fx", 480},
        {"flightx", "_fx", 512},  {"threefish", "_tf", 128}, {"chimera", "_ff", 512},
    };
    return names;
}

bool is_cntmode(const std::string& name)
{
    return name != "threefish" && name != "chimera";
}

bool encipher_by(const stream_name& c, const std::string& path, const std::string& key, bool threaded, int e,
                 int r)
{
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const int kl = int(key.size());
    if (threaded && is_cntmode(c.name))
        return encipher_file_cntmode_mt(path, k, kl, r, c.h, e, c.name, false);
    return encipher_file_cntmode(path, k, kl, r, c.h, e, c.name, false);
}

bool decipher_by(const stream_name& c, const std::string& path, const std::string& out, const std::string& key,
                 bool threaded, int e, int r, uint32_t offset)
{
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const int kl = int(key.size());
    if (std::string(c.name) == "chimera")
        return decipher_tolvafishfish_to(offset, path, out, k, kl, r, c.h, e, c.name, false);
    if (threaded && is_cntmode(c.name))
        return decipher_file_cntmode_mt(offset, path, out, k, kl, r, c.h, e, c.name, false);
    if (std::string(c.name) == "threefish" && threaded)
        return threefish_decipher_file_to(offset, path, out, k, kl, r, c.h, e, c.name, false);
    return decipher_file_cntmode_to(offset, path, out, k, kl, r, c.h, e, c.name, false);
}
