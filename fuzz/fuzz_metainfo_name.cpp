// The name search of the block decipher roads on arbitrary plain heads: the
// first byte says whether it is the first pass (30 lead bytes skipped). A
// found token is at most 400 bytes, and the name it gives is a bare file
// name in the cipher file's folder or refused.
#include "filecipher/restored_name.h"
#include "fuzz/fuzz_util.h"
#include "pkcipher/name_search.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <wx/init.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    if (size < 1 || size > name_search_head_limit)
        return 0;
    const std::string head(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string token;
    const name_found how = search_stored_name(head, (data[0] & 1) != 0, token);
    if (how == name_found::none)
        return 0;
    if (token.empty() || token.size() > 400 || head.find(token) == std::string::npos)
        std::abort();
    for (char c : token)
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
            std::abort();
    wxString target;
    if (restored_file_name(token, "/folder/of/the/cipher", {"/folder/of/the/cipher_s3"}, target)) {
        const std::string t = target.utf8_string();
        if (t.rfind("/folder/of/the/", 0) != 0 || t.find('/', 15) != std::string::npos || t == "/folder/of/the/cipher")
            std::abort();
    }
    return 0;
}
