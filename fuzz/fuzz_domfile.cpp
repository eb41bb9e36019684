// Outside input into the single-domain reader (".elps", also fed the ".ell"
// form): no crash, and a domain is either read whole with its base point on
// the curve and a name fit for a file name, or the target is left exactly as
// it was. What it read, the ".ell" writer exports and the reader reads back.
#include "core/globals.h"
#include "ecc/domains/domain_files.h"
#include "ecc/globals.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string scratch_path, tray_path;

void remove_scratch()
{
    ::unlink(scratch_path.c_str());
    ::rmdir(tray_path.c_str());
}

bool same_numbers(const ellipdomain& a, const ellipdomain& b)
{
    return a.name == b.name && a.modul.compare(b.modul) == 0 && a.coeff_a.compare(b.coeff_a) == 0 &&
           a.coeff_b.compare(b.coeff_b) == 0 && a.q_modul.compare(b.q_modul) == 0 &&
           a.d0.x.compare(b.d0.x) == 0 && a.d0.y.compare(b.d0.y) == 0;
}

bool same(const ellipdomain& a, const ellipdomain& b)
{
    return a.name == b.name && a.modul.compare(b.modul) == 0 && a.coeff_a.compare(b.coeff_a) == 0 &&
           a.coeff_b.compare(b.coeff_b) == 0 && a.q_modul.compare(b.q_modul) == 0 &&
           a.d0.x.compare(b.d0.x) == 0 && a.d0.y.compare(b.d0.y) == 0 && a.d0.neutral == b.d0.neutral &&
           a.a_minus3 == b.a_minus3 && a.modul.lean == b.modul.lean;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gui_mode = 0;
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-elps-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        ::close(fd);
        scratch_path = name;
        char tray[] = "/tmp/fuzz-tray-XXXXXX";
        if (!mkdtemp(tray))
            std::abort();
        tray_path = tray;
        key_tray_dir = wxString::FromUTF8(tray) + "/";
        std::atexit(remove_scratch); // the scratch files go when the run ends
        return std::string(name);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    ellipdomain target, before;
    target.set_stretchdom_253();
    before.set_stretchdom_253();
    const int result = read_domfile(target, wxString::FromUTF8(path.c_str()));
    if (result == 0) {
        if (!same(target, before))
            std::abort();
    } else {
        if (result != 1 || !domain_numbers_usable(target) || !target.d0.on_curve(target) ||
            !domain_name_usable(target.name))
            std::abort();
        // A name the file system's encoding cannot hold is not written; any other is.
        if (write_domfile(target) == 1) {
            const wxString exported = key_tray_dir + target.name + ".ell";
            ellipdomain back;
            const int again = read_domfile(back, exported);
            ::unlink(exported.fn_str());
            if (again != 1 || !same_numbers(back, target))
                std::abort();
        }
    }
    return 0;
}
