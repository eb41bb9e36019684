// The timestamp readers on arbitrary bytes: the stamp-data reader alone,
// the claimed-signer reader, and the whole check of a small stamped file
// with the bytes as its ".ects"; the check must leave nothing in the folder.
#include "bignum/longnumber.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "fuzz/fuzz_util.h"
#include "signing/timestamp_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <wx/init.h>

namespace {

// The verifier may run its second product on a toolkit thread.
struct fixture {
    wxInitializer toolkit;
    std::string dir, doc, ects;
    ell_pubkey key;
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-ects-XXXXXX";
        dir = mkdtemp(tmpl);
        doc = dir + "/report.txt";
        ects = doc + ".ects";
        if (std::FILE* f = std::fopen(doc.c_str(), "wb")) {
            std::fputs("a stamped report", f);
            std::fclose(f);
        }
        longnumber d(8);
        d.from_hex("1f2e3d4c5b6a798897a6b5c4d3e2f1");
        ell_privkey priv(d, cur_domain, "fuzz_key", "Fuzz");
        key.set(priv.a, cur_domain.name, "fuzz_key", "Fuzz");
        quiet_messages();
    }
    ~fixture()
    {
        std::remove(ects.c_str());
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
        stamp_data out;
        read_stamp_data(in, out);
        std::fclose(in);
    }
    if (std::FILE* out = std::fopen(fx.ects.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        wxString name;
        read_claimed_signer(wxString(fx.ects), name);
        check_timestamp(wxString(fx.ects), wxString(fx.doc), fx.key);
        if (folder_entries(fx.dir).size() != 2)
            std::abort(); // a temporary outlived the check
    }
    return 0;
}
