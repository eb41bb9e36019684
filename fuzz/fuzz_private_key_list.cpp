// The private key list reader and converter on arbitrary bytes, under two keys.
#include "bignum/longnumber.h"
#include "core/globals.h"
#include "core/messages.h"
#include "keystore/lists/private_key_list.h"

#include <cstdio>
#include <string>

namespace {
// The input is read through an in-memory stream and converted with two fixed keys, which the
// fixture parses once and shares between inputs. The output string is new for each call, so any
// text in it after a status other than done comes from that very call.
int quiet_news(const wxString&) { return 1; }
int quiet_thrown(const wxString&, int) { return 1; }
const message_sink quiet_sink = {quiet_news, quiet_thrown};

struct fixture {
    longnumber old_key{8};
    longnumber new_key{8};
    fixture()
    {
        old_key.from_hex("0123456789abcdef0123456789abcdef");
        new_key.from_hex("fedcba9876543210fedcba9876543210");
        gui_mode = 1;
        set_message_sink(&quiet_sink);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture fx;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // An empty input gives the stream no byte to cover, and fmemopen may refuse a size of zero.
    if (bytes.empty())
        return 0;
    // fmemopen takes a writable buffer, hence the copy in bytes, which must outlive the stream.
    if (std::FILE* in = fmemopen(&bytes[0], bytes.size(), "r")) {
        std::string out;
        const key_list_result r = convert_private_key_list(in, out, fx.new_key, fx.old_key);
        std::fclose(in);
        if (r.status != key_list_status::done && !out.empty())
            __builtin_trap(); // a refused list writes nothing
    }
    return 0;
}
