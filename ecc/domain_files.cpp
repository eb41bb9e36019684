/*
 * Loads and saves elliptic domain parameters as tagged text: a name, then p, A, B, q and the base
 * point's coordinates in hex. Reading fills a working domain in that fixed order, checks p and q,
 * and then tests that the base point lies on the curve; if it does not, get_point is asked for a
 * replacement. The caller's domain is assigned only once a usable point is there. Writing emits
 * the same tags in the same order and removes the file when any step fails.
 */
#include "ecc/domain_files.h"
#include "ecc/domain_scan.h"
#include "ecc/domain_test.h"
#include "ecc/key_tray.h"

#include "core/messages.h"
#include "core/translate.h"

#include <algorithm>
#include <cstring>

namespace {

bool is_hex(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(int c)
{
    if (c <= '9')
        return c - '0';
    // Setting bit 0x20 folds upper case onto lower case: 'B' (0x42) becomes 'b' (0x62) and yields
    // 11. The character must have passed is_hex first.
    return (c | 0x20) - 'a' + 10;
}

struct number_field {
    const char* keyword;
    const char* missing;   // keyword not found
    const char* few_bytes; // three bytes or fewer
    int few_seconds;
};

// The order must match the numbers array in read_domfile, since one index walks both.
const number_field elps_fields[6] = {
    {"MODUL:", "error, could not read Modul p", "Warning, insufficient byte-# read", 3},
    {"coeff_A:", "error, could not Coefficient a", "Warning, insufficient byte-# read", 3},
    {"coeff_B:", "error, could not read coefficient b", "Warning, insufficient byte-# read", 3},
    {"q_MODUL:", "error, could not read Group order q", "Warning, insufficient byte-# read", 3},
    {"X0:", "error, could not read Point X0", "Warning, very low byte-# read", 5},
    {"Y0:", "error, could not read Point Y0", "Warning, very low byte-# read", 3},
};

// Reads one ".elps" number: a 200-byte zeroed buffer filled by readhex_rev.
void read_elps_number(FILE* f, longnumber& number, const number_field& field)
{
    number.drop_lean();
    number.resize(domfile_max_number_bytes + 1, 0);
    // readhex_rev writes just the bytes it finds, so the rest of the buffer has to be zero
    // beforehand.
    number.clear();
    // A failed resize keeps the old buffer: never read more than it holds.
    const int room = number.capacity > uint32_t(domfile_max_number_bytes)
                         ? domfile_max_number_bytes
                         : int(number.capacity) - 1;
    const int got = readhex_rev(f, number.digits, room > 0 ? room : 0);
    number.setsize(1);
    number.makeroom(4);
    // A short number only raises a warning, because a small coefficient is legitimate. A p or q
    // left at zero is refused later by domain_numbers_usable.
    if (got <= 3)
        throwmsg(translated(field.few_bytes), field.few_seconds);
}

bool write_line(FILE* f, const char* keyword, longnumber number)
{
    wxString hex;
    number.to_hex(hex, 0);
    return std::fprintf(f, "%s%s \n", keyword, (const char*)hex.utf8_str()) >= 0;
}

} // namespace

// Reads at most n bytes as pairs of hex digits, highest byte first, and returns how many it
// stored; dst must have room for n. A token that is not a full hex pair ends the number, so a lone
// last digit is dropped.
int readhex_rev(FILE* file, unsigned char* dst, int n)
{
    domain_scanner scan(file);
    std::string pair;
    int count = 0;
    while (count < n) {
        if (!scan.token(pair, 2))
            break;
        if (pair.size() != 2 || !is_hex((unsigned char)pair[0]) || !is_hex((unsigned char)pair[1]))
            break;
        dst[count++] = (unsigned char)(hex_value((unsigned char)pair[0]) * 16 +
                                       hex_value((unsigned char)pair[1]));
    }
    // longnumber keeps its lowest byte first, while the text starts with the highest: the pairs 01
    // and F4 end up as F4 01, the value 500.
    std::reverse(dst, dst + count);
    return count;
}

// Checks size and parity only: p odd and at least 3, q at least 2. With q = 1 every scalar would
// reduce to zero.
bool domain_numbers_usable(const ellipdomain& domain)
{
    longnumber p(domain.modul), q(domain.q_modul), small;
    small.setint(3);
    if (p.compare(small) < 0 || !p.testbit(0)) // Montgomery arithmetic needs an odd p
        return false;
    small.setint(2);
    return q.compare(small) >= 0;
}

int read_domfile(ellipdomain& target, const wxString& path)
{
    FILE* f = std::fopen(path.fn_str(), "r");
    if (!f) {
        newsbox(translated("could not open elliptic-domain-file"));
        return 0;
    }
    file_closer closer(f);
    domain_scanner scan(f);

    std::string name;
    // FromUTF8 returns an empty string for bytes that are not valid UTF-8, so the last condition
    // refuses those names as well.
    if (!scan.literal("ID:") || !scan.token(name, domfile_max_name_bytes) ||
        name.find('\0') != std::string::npos || wxString::FromUTF8(name.data(), name.size()).empty()) {
        newsbox(translated("error, could not read name"));
        return 0;
    }
    // Everything is read into a working copy: the target changes only when
    // the whole file was good.
    ellipdomain work;
    work.name = wxString::FromUTF8(name.data(), name.size());
    work.a_minus3 = 0;
    longnumber* numbers[6] = {&work.modul, &work.coeff_a, &work.coeff_b,
                              &work.q_modul, &work.d0.x, &work.d0.y};
    for (int i = 0; i < 6; ++i) {
        scan.skip_space();
        if (!scan.literal(elps_fields[i].keyword)) {
            newsbox(translated(elps_fields[i].missing));
            return 0;
        }
        read_elps_number(f, *numbers[i], elps_fields[i]);
        if (i == 4)
            work.d0.neutral = 0;
    }
    // This has to precede the curve test, which computes modulo p.
    if (!domain_numbers_usable(work)) {
        newsbox(translated("wrong domain parameters:\nmodulus p or group order q unusable"));
        return 0;
    }
    if (work.d0.on_curve(work)) {
        work.check_fast();
        target.assign(work);
        return 1;
    }
    throwmsg(translated("wrong domain parameters or incomplete spec of Do! \nsupposedly primitive "
                        "point d0 is not on curve\n please load valid Domain!"),
             10);
    throwmsg(translated("trying to evaluate suggestion for primitive point.\nmight try manually "
                        "edit elps file afterwards"),
             3);
    // The replacement point goes into the working copy, so a failure here still leaves the target
    // as it was.
    if (!get_point(work.d0, work))
        return 0;
    target.assign(work);
    return 1;
}

std::unique_ptr<ellipdomain> load_domfile(const wxString& path)
{
    auto domain = std::make_unique<ellipdomain>();
    // A failed read leaves its target alone, so these values are what the caller then gets: a
    // domain named "empty" with a neutral base point, not a null pointer.
    domain->coeff_a.clear();
    domain->coeff_b.clear();
    domain->modul.clear();
    domain->q_modul.clear();
    domain->d0.x.clear();
    domain->d0.y.clear();
    domain->d0.neutral = 1;
    domain->name = translated("empty");
    domain->a_minus3 = 0;
    if (read_domfile(*domain, path))
        throwmsg(translated("Loaded elliptic domain: ") + domain->name, 5);
    else
        newsbox(translated("Elliptic domain parameter file not found"));
    return domain;
}

// Returns 1 on success and 0 otherwise. The file name comes from the domain's name, and an
// existing file of that name is overwritten.
int write_domfile(const ellipdomain& domain)
{
    const wxString path = key_tray_dir + domain.name + translated(".ell");
    if (path.length() > 800) {
        newsbox(translated("Filename unreasonably long\naborting!\n") + path);
        return 0;
    }
    FILE* f = std::fopen(path.fn_str(), "w");
    if (!f)
        return 0;
    bool ok = std::fprintf(f, "ID: %s \n", (const char*)domain.name.utf8_str()) >= 0;
    ok = ok && write_line(f, "MODUL:    ", domain.modul);
    ok = ok && write_line(f, "coeff_A:  ", domain.coeff_a);
    ok = ok && write_line(f, "coeff_B:  ", domain.coeff_b);
    ok = ok && write_line(f, "q_MODUL:  ", domain.q_modul);
    ok = ok && write_line(f, "X0:       ", domain.d0.x);
    ok = ok && write_line(f, "Y0:       ", domain.d0.y);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered text may only reach the disk, and fail, at this point.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        // A partly written file would lack some of the tags the reader insists on, so it is
        // deleted.
        std::remove(path.fn_str());
        return 0;
    }
    return 1;
}
