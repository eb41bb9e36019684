// The signature-file reader on arbitrary bytes: the field reader alone, and the whole
// maintainer check of a small list with the bytes as its signature file.
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "ecc/sign/signature_file.h"
#include "fuzz/fuzz_util.h"
#include "session/maintainer_signature.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <wx/init.h>

namespace {
// The verifier runs its second product on a toolkit thread.
struct fixture {
    wxInitializer toolkit;
    std::string dir;
    std::string list;
    std::string ecsm;
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-ecsm-XXXXXX";
        dir = mkdtemp(tmpl);
        list = dir + "/ellipse_list.els";
        ecsm = list + ".ecsm";
        std::FILE* f = std::fopen(list.c_str(), "wb");
        std::fputs("a small domain list", f);
        std::fclose(f);
        stretch_domain.set_stretchdom_253();
        setup_maintainer_key();
        quiet_messages();
    }
    ~fixture()
    {
        std::remove(ecsm.c_str());
        std::remove(list.c_str());
        rmdir(dir.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture fx;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (std::FILE* in = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "r")) {
        signature_fields fields;
        read_signature_stream(in, verify_signature_widths, fields);
        std::fclose(in);
    }
    if (std::FILE* out = std::fopen(fx.ecsm.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        check_maintainer_signature(fx.list);
    }
    return 0;
}
