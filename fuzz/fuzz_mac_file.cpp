// The MAC-file reader on arbitrary bytes: the field reader alone, then the
// whole check against a small document (hash and transform names from the file).
#include "bignum/longnumber.h"
#include "core/gui_mode.h"
#include "core/messages.h"
#include "hashing/mac_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
int quiet_news(const wxString&) { return 1; }
int quiet_thrown(const wxString&, int) { return 1; }
const message_sink quiet_sink = {quiet_news, quiet_thrown};

struct fixture {
    std::string dir;
    std::string doc;
    std::string mac;
    longnumber key{8};
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-mac-XXXXXX";
        dir = mkdtemp(tmpl);
        doc = dir + "/doc";
        mac = doc + ".mac";
        std::FILE* f = std::fopen(doc.c_str(), "wb");
        std::fputs("a small guarded document", f);
        std::fclose(f);
        key.setint(0x5eed1234);
        gui_mode = 1;
        set_message_sink(&quiet_sink);
    }
    ~fixture()
    {
        std::remove(mac.c_str());
        std::remove(doc.c_str());
        rmdir(dir.c_str());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture fx;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (std::FILE* in = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "r")) {
        mac_fields fields;
        read_mac_fields(in, fields);
        std::fclose(in);
    }
    std::FILE* out = std::fopen(fx.mac.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    wxString path = fx.mac;
    check_mac_file(fx.key, fx.doc, path, false);
    return 0;
}
