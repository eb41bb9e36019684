// load_pell on arbitrary file contents: no crash, and a refused file leaves
// the target record exactly as it was.
#include "core/globals.h"
#include "core/messages.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/pell_file.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
// The entry point rewrites one temporary file with each input, hands its path to load_pell and
// compares the target's id and name with the values set beforehand. The fixture is built on the
// first call and kept for later ones, so the quiet sink is in place before anything is loaded.
int quiet_news(const wxString&) { return 1; }
int quiet_thrown(const wxString&, int) { return 1; }
const message_sink quiet_sink = {quiet_news, quiet_thrown};

struct fixture {
    std::string path;
    fixture()
    {
        gui_mode = 1;
        set_message_sink(&quiet_sink);
        char name[] = "/tmp/fuzz-pell-XXXXXX";
        const int fd = ::mkstemp(name);
        // mkstemp is needed just for the unique name; each input reopens the file by path, so the
        // descriptor is not kept.
        if (fd >= 0)
            ::close(fd);
        path = name;
    }
    ~fixture() { ::unlink(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture fx;
    std::FILE* f = std::fopen(fx.path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // The record is new for each input, so what an accepted file stored cannot be mistaken for a
    // change made by a later refusal.
    ell_pubkey target;
    target.id = "before";
    target.name = "before";
    const int result = load_pell(target, wxString::FromUTF8(fx.path.c_str()));
    if (!result && (target.id != "before" || target.name != "before"))
        __builtin_trap();
    return 0;
}
