// Outside input into the domain-list reader (".els" imports): whatever the
// bytes, no crash, every name that enters the list is fit for a file name, and
// every domain that enters the list can be written back and read again to the
// same list.
#include "core/globals.h"
#include "ecc/domains/domain_files.h"
#include "ecc/domains/domain_list_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string in_path, out_path;

void remove_temporaries()
{
    ::unlink(in_path.c_str());
    ::unlink(out_path.c_str());
}

std::string temp_path(const char* pattern)
{
    std::string name = pattern;
    const int fd = mkstemp(name.data());
    if (fd < 0)
        std::abort();
    ::close(fd);
    return name;
}

// The two scratch files, removed again when the run ends.
bool make_temporaries()
{
    in_path = temp_path("/tmp/fuzz-els-in-XXXXXX");
    out_path = temp_path("/tmp/fuzz-els-out-XXXXXX");
    std::atexit(remove_temporaries);
    return true;
}

bool same(const ellipdomain& a, const ellipdomain& b)
{
    return a.name == b.name && a.modul.compare(b.modul) == 0 && a.coeff_a.compare(b.coeff_a) == 0 &&
           a.coeff_b.compare(b.coeff_b) == 0 && a.q_modul.compare(b.q_modul) == 0 &&
           a.d0.x.compare(b.d0.x) == 0 && a.d0.y.compare(b.d0.y) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gui_mode = 0;
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    static const bool made = make_temporaries();
    (void)made;

    FILE* f = std::fopen(in_path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    domainlist list;
    const int result = read_list(list, wxString::FromUTF8(in_path.c_str()), true);
    if (result < 0 || (uint32_t)result > list.count)
        std::abort();
    for (uint32_t i = 0; i < list.count; ++i) {
        if (!domain_numbers_usable(*list.items[i]) || !domain_name_usable(list.items[i]->name))
            std::abort();
    }
    if (list.count == 0)
        return 0;
    if (write_list(list, wxString::FromUTF8(out_path.c_str())) != 1)
        std::abort();
    domainlist again;
    if (read_list(again, wxString::FromUTF8(out_path.c_str()), false) != (int)list.count)
        std::abort();
    for (uint32_t i = 0; i < list.count; ++i) {
        if (!same(*list.items[i], *again.items[i]))
            std::abort();
    }
    return 0;
}
