// Outside input into longnumber: hex text and lonufil files. Neither may
// crash, and a refused input must leave the value as it was.
#include "bignum/longnumber.h"
#include "core/globals.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool same(const longnumber& a, const longnumber& b)
{
    return a.compare(b) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gui_mode = 0;
    static const bool quiet = [] {
        // Messages print on standard output; keep the fuzzer's output readable.
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Hex text, also through the round trip.
    longnumber x(8), before(8);
    x.setint(0x5eed);
    before.assign(x, 0);
    const wxString text = wxString::From8BitData(bytes.data(), bytes.size());
    if (x.from_hex(text)) {
        wxString hex;
        if (x.to_hex(hex, 0)) {
            longnumber y(8);
            if (!y.from_hex(hex) || !same(x, y))
                std::abort();
        }
    } else if (!same(x, before)) {
        std::abort();
    }

    // The same bytes as a lonufil file.
    // One file per process, removed after every input: libFuzzer may end
    // the process without running exit handlers.
    static const std::string path = "/tmp/fuzz-lonufil-" + std::to_string(getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        longnumber z(8);
        z.setint(77);
        if (z.load_lonufil(path)) {
            if (z.capacity != z.len + 4)
                std::abort();
            longnumber w(8);
            if (!z.save_lonufil(path) || !w.load_lonufil(path) || !same(z, w))
                std::abort();
            // Only the exact form loads: writing it again gives the same bytes.
            std::string again;
            if (FILE* g = std::fopen(path.c_str(), "rb")) {
                char buf[4096];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, g)) > 0)
                    again.append(buf, n);
                std::fclose(g);
            }
            if (again != bytes)
                std::abort();
        } else if (z.len != 1 || z.digits[0] != 77) {
            std::abort();
        }
        std::remove(path.c_str());
    }
    return 0;
}
