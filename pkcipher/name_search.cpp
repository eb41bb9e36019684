#include "pkcipher/name_search.h"

#include "core/text_scan.h"
#include "filecipher/formats/header_files.h"
#include "pkcipher/cipher_formats.h"

namespace {

bool scan_at(const std::string& head, size_t at, std::string& token)
{
    // A seek past the end reads nothing.
    if (at >= head.size())
        return false;
    const std::string rest = head.substr(at);
    // Tokens are cut at their width, as the headers have always been read.
    text_scan s(rest);
    std::string t;
    if (!s.literal(" fnam: ") || !s.token_cut(t, metainfo_token_width))
        return false;
    token = t;
    return true;
}

} // namespace

name_found search_stored_name(const std::string& head, bool first_pass, std::string& token)
{
    if (scan_at(head, first_pass ? metainfo_lead_length : 0, token))
        return name_found::direct;
    for (size_t at = 10; at < 100; ++at)
        if (scan_at(head, at, token))
            return name_found::by_offset;
    return name_found::none;
}
