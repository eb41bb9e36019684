#include "ecc/domains/domain_files.h"
#include "core/text_scan.h"
#include "ecc/domains/domain_test.h"
#include "ecc/globals.h"
#include "core/files/guarded_output.h"

#include "core/files/replace_file.h"
#include "core/messages.h"
#include "core/translate.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool is_hex(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(int c)
{
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

struct number_field {
    const char* keyword;
    const char* missing;   // keyword not found
    const char* few_bytes; // three bytes or fewer
    int few_seconds;
};

const number_field elps_fields[6] = {
    {"MODUL:", "error, could not read Modul p", "Warning, insufficient byte-# read", 3},
    {"coeff_A:", "error, could not Coefficient a", "Warning, insufficient byte-# read", 3},
    {"coeff_B:", "error, could not read coefficient b", "Warning, insufficient byte-# read", 3},
    {"q_MODUL:", "error, could not read Group order q", "Warning, insufficient byte-# read", 3},
    {"X0:", "error, could not read Point X0", "Warning, very low byte-# read", 5},
    {"Y0:", "error, could not read Point Y0", "Warning, very low byte-# read", 3},
};

enum class number_read { read, too_long };

// Reads one number's byte tokens, most significant first, into bytes. It ends
// at a token that is not two hex digits (consumed), at the end of the text, or
// where the next keyword begins (left unread: the ".ell" form has no token
// between a number and the next keyword). complete: the file does not end
// inside the number (a line end or a terminating token follows its last byte).
number_read read_number(text_scan& scan, const char* next_keyword, std::vector<unsigned char>& bytes,
                        bool& complete)
{
    bytes.clear();
    complete = false;
    std::string pair;
    for (;;) {
        const bool line_end = scan.line_end_ahead();
        scan.skip_space();
        if (scan.at_end()) {
            complete = line_end && !bytes.empty();
            return number_read::read;
        }
        if (next_keyword && scan.ahead(next_keyword)) {
            complete = true;
            return number_read::read;
        }
        scan.token_cut(pair, 2);
        const bool is_pair = pair.size() == 2 && is_hex((unsigned char)pair[0]) && is_hex((unsigned char)pair[1]);
        if (!is_pair) {
            // A lone hex digit at the very end is a byte cut in half.
            complete = line_end || !(scan.at_end() && pair.size() == 1 && is_hex((unsigned char)pair[0]));
            return number_read::read;
        }
        if (bytes.size() == size_t(domfile_max_number_bytes))
            return number_read::too_long;
        bytes.push_back((unsigned char)(hex_value((unsigned char)pair[0]) * 16 + hex_value((unsigned char)pair[1])));
    }
}

// Stores bytes (most significant first) into a 200-byte zeroed buffer.
void store_number(const std::vector<unsigned char>& bytes, longnumber& number, const number_field& field)
{
    number.drop_lean();
    number.resize(domfile_max_number_bytes + 1, 0);
    number.clear();
    // A failed resize keeps the old buffer: never write more than it holds.
    const size_t room = number.capacity > uint32_t(domfile_max_number_bytes)
                            ? size_t(domfile_max_number_bytes)
                            : (number.capacity > 0 ? size_t(number.capacity) - 1 : 0);
    const size_t n = std::min(room, bytes.size());
    for (size_t i = 0; i < n; ++i)
        number.digits[i] = bytes[bytes.size() - 1 - i];
    number.setsize(1);
    number.makeroom(4);
    if (bytes.size() <= 3)
        throwmsg(translated(field.few_bytes), field.few_seconds);
}

std::string line(const char* keyword, longnumber number)
{
    wxString hex;
    number.to_hex(hex, 0);
    return std::string(keyword) + (const char*)hex.utf8_str() + " \n";
}

// The refusal of a file read_regular_file turned away, or false.
bool refused(read_refusal why)
{
    switch (why) {
    case read_refusal::none:
        return false;
    case read_refusal::not_regular:
        newsbox(translated("elliptic-domain-file is not a regular file\nnot read."));
        return true;
    case read_refusal::too_large:
        newsbox(translated("elliptic-domain-file is too large\nnot read."));
        return true;
    default:
        newsbox(translated("could not open elliptic-domain-file"));
        return true;
    }
}

} // namespace

int readhex_rev(FILE* file, unsigned char* dst, int n)
{
    // A byte token is two bytes at most; a longer one is cut there, as the
    // ".elps" form has always been read.
    text_scan scan(file);
    std::string pair;
    int count = 0;
    while (count < n && scan.token_cut(pair, 2) && pair.size() == 2) {
        const int hi = (unsigned char)pair[0], lo = (unsigned char)pair[1];
        if (!is_hex(hi) || !is_hex(lo))
            break;
        dst[count++] = (unsigned char)(hex_value(hi) * 16 + hex_value(lo));
    }
    std::reverse(dst, dst + count);
    return count;
}

bool domain_name_usable(const wxString& name)
{
    if (name.empty() || name == wxT(".") || name == wxT(".."))
        return false;
    for (wxString::const_iterator it = name.begin(); it != name.end(); ++it) {
        const wxUniChar c = *it;
        const unsigned long v = c.GetValue();
        if (c == '/' || v < 0x20 || (v >= 0x7f && v < 0xa0))
            return false;
    }
    return true;
}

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
    std::string text;
    if (refused(read_regular_file(path, domfile_max_file_bytes, text)))
        return 0;
    // Tokens are cut at their width, as the domain files have always been read.
    text_scan scan(text);

    std::string name;
    if (!scan.literal("ID:") || !scan.token_cut(name, domfile_max_name_bytes) ||
        name.find('\0') != std::string::npos || wxString::FromUTF8(name.data(), name.size()).empty()) {
        newsbox(translated("error, could not read name"));
        return 0;
    }
    const wxString wname = wxString::FromUTF8(name.data(), name.size());
    if (!domain_name_usable(wname)) {
        newsbox(translated("error, the domain name cannot be a file name:\nnot loaded."));
        return 0;
    }
    // Everything is read into a working copy: the target changes only when
    // the whole file was good.
    ellipdomain work;
    work.name = wname;
    work.a_minus3 = 0;
    longnumber* numbers[6] = {&work.modul, &work.coeff_a, &work.coeff_b,
                              &work.q_modul, &work.d0.x, &work.d0.y};
    std::vector<unsigned char> bytes;
    bool complete = false;
    for (int i = 0; i < 6; ++i) {
        scan.skip_space();
        if (!scan.literal(elps_fields[i].keyword)) {
            newsbox(translated(elps_fields[i].missing));
            return 0;
        }
        if (read_number(scan, i < 5 ? elps_fields[i + 1].keyword : nullptr, bytes, complete) ==
            number_read::too_long) {
            newsbox(translated("error, a number is longer than 199 bytes"));
            return 0;
        }
        store_number(bytes, *numbers[i], elps_fields[i]);
        if (i == 4)
            work.d0.neutral = 0;
    }
    if (!domain_numbers_usable(work)) {
        newsbox(translated("wrong domain parameters:\nmodulus p or group order q unusable"));
        return 0;
    }
    if (work.d0.on_curve(work)) {
        work.check_fast();
        target.assign(work);
        return 1;
    }
    if (!complete) {
        // A file cut inside its base point is damaged, not a point to repair.
        newsbox(translated("error, could not read Point Y0"));
        return 0;
    }
    throwmsg(translated("wrong domain parameters or incomplete definition of Do! \nsupposedly primitive "
                        "point d0 is not on curve\n please load valid Domain!"),
             10);
    throwmsg(translated("trying to evaluate suggestion for primitive point.\nmight try manually "
                        "edit elps file afterwards"),
             3);
    if (!get_point(work.d0, work))
        return 0;
    target.assign(work);
    return 1;
}

std::unique_ptr<ellipdomain> load_domfile(const wxString& path)
{
    auto domain = std::make_unique<ellipdomain>();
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

int write_domfile(const ellipdomain& domain)
{
    if (!domain_name_usable(domain.name)) {
        newsbox(translated("the domain name cannot be a file name:\nnothing written."));
        return 0;
    }
    const wxString path = key_tray_dir + domain.name + translated(".ell");
    if (path.length() > 800) {
        newsbox(translated("Filename unreasonably long\naborting!\n") + path);
        return 0;
    }
    std::string text = "ID: " + std::string((const char*)domain.name.utf8_str()) + " \n";
    text += line("MODUL:    ", domain.modul);
    text += line("coeff_A:  ", domain.coeff_a);
    text += line("coeff_B:  ", domain.coeff_b);
    text += line("q_MODUL:  ", domain.q_modul);
    text += line("X0:       ", domain.d0.x);
    text += line("Y0:       ", domain.d0.y);
    // A temporary file renamed into place: a failed write keeps the old file,
    // and a link at the name is replaced, never written through.
    switch (replace_file(path, text)) {
    case replace_result::done:
        return 1;
    case replace_result::not_opened:
        return 0;
    case replace_result::not_written:
        break;
    }
    newsbox(translated("could not write elliptic-domain-file\nthe old file is kept"));
    return 0;
}
