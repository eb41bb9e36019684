// The elliptic cipher file: cipher table, header, key relations, capped
// layout and metainfo block.
#include "pkcipher/cipher_formats.h"

#include "bignum/globals.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "core/files/guarded_output.h"
#include "filecipher/formats/header_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <wx/filename.h>

namespace {

// Keeps the ciphers marked ell_offered, in the order of the main table. Each row copies its three
// ell parameters and points back to the full entry, which ell_cipher_row_of compares.
std::vector<ell_cipher_row> offered_rows()
{
    std::vector<ell_cipher_row> out;
    for (int i = 0; i < cipher_row_total; ++i) {
        const cipher_row* c = cipher_row_at(i);
        if (c->ell_offered)
            out.push_back({c->name, c->ell.h, c->ell.r, c->ell.p, c});
    }
    return out;
}

// Built once and never changed, so pointers to its rows stay valid while the program runs.
const std::vector<ell_cipher_row> rows = offered_rows();

bool is_white(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Counts bytes, not characters, since the header widths limit bytes: "é" counts as 2.
size_t utf8_length(const wxString& text)
{
    return text.utf8_str().length();
}

bool is_hex_text(const wxString& text)
{
    if (text.empty())
        return false;
    for (wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        if (!((v >= '0' && v <= '9') || (v >= 'a' && v <= 'f') || (v >= 'A' && v <= 'F')))
            return false;
    }
    return true;
}

} // namespace

const std::vector<ell_cipher_row>& ell_cipher_rows()
{
    return rows;
}

const ell_cipher_row* ell_cipher_row_of(const wxString& name)
{
    // Rows are compared by table entry and not by text. Should the lookup give null, no row
    // matches, because each row's pointer was followed when the table was built.
    const cipher_row* cipher = find_cipher(name);
    for (const ell_cipher_row& row : rows)
        if (row.cipher == cipher)
            return &row;
    return nullptr;
}

wxString ell_end_mark()
{
    return translated("X:");
}

// The labels and their order are those scan_ell_header looks for, so the two must change together.
// The tokens go in unaltered; check_ell_header is what makes sure they can be read back.
wxString ell_header_text(const ell_header& h)
{
    return translated("kid: ") + h.key_id + " " + translated("domnam: ") + h.domain_name +
           translated("\n Bx: ") + h.bx + translated("\n By: ") + h.by + translated(" algo: ") +
           h.cipher_name + " " + ell_end_mark();
}

bool set_header_point(ell_header& h, ellpoint& point)
{
    // A failure on x skips y, so after false the header may hold one new coordinate or none and
    // must not be written.
    return point.x.to_hex(h.bx, 0) && point.y.to_hex(h.by, 0);
}

// Accepts only text that survives being written and scanned again. A blank would end the token
// early, so "my key" would come back as "my"; an end mark inside would close the header too soon;
// a longer text would be cut at its width.
bool is_header_token(const wxString& text, size_t width)
{
    if (text.empty() || text.Find(ell_end_mark()) != wxNOT_FOUND)
        return false;
    for (wxUniChar c : text)
        if (is_white(c) || c.GetValue() == 0)
            return false;
    return utf8_length(text) <= width;
}

header_fault check_ell_header(const ell_header& h)
{
    if (!is_header_token(h.key_id, header_key_id_width))
        return header_fault::key_id;
    if (!is_header_token(h.domain_name, header_domain_width))
        return header_fault::domain_name;
    for (const wxString* c : {&h.bx, &h.by})
        if (!is_hex_text(*c) || c->length() > header_coordinate_width)
            return header_fault::coordinate;
    if (!is_header_token(h.cipher_name, header_cipher_width))
        return header_fault::cipher_name;
    return header_fault::none;
}

std::string ell_header_bytes(const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    return std::string(b.data(), b.length());
}

std::vector<unsigned char> ell_header_cap_bytes(const wxString& text)
{
    std::vector<unsigned char> out;
    if (text.empty())
        return out;
    longnumber n;
    n.from_chars(text);
    // from_chars stores one byte per character; a zero byte cannot occur in
    // a checked header, but copy exactly length() bytes either way.
    out.assign(text.length(), 0);
    // The smaller of the two sizes is copied, so a number with less room than the text is not read
    // past its end; the remaining bytes stay zero.
    std::memcpy(out.data(), n.digits, std::min<size_t>(out.size(), n.capacity));
    n.clear();
    return out;
}

// Returns how many tokens were read, from 0 to 5, stopping at the first label or token that fails.
// A header that breaks off before " By: " gives 3. The tokens found so far are handed out even
// then, so callers must look at the count.
int scan_ell_header(const std::string& bytes, ell_header_tokens& out)
{
    // Tokens are cut at their width, as the headers have always been read.
    text_scan s(bytes);
    ell_header_tokens t;
    int n = 0;
    if (s.literal("kid: ") && s.token_cut(t.key_id, header_key_id_width)) {
        ++n;
        if (s.literal(" domnam: ") && s.token_cut(t.domain_name, header_domain_width)) {
            ++n;
            if (s.literal(" Bx: ") && s.token_cut(t.bx, header_coordinate_width)) {
                ++n;
                if (s.literal(" By: ") && s.token_cut(t.by, header_coordinate_width)) {
                    ++n;
                    if (s.literal(" algo: ") && s.token_cut(t.cipher_name, header_cipher_width))
                        ++n;
                }
            }
        }
    }
    out = t;
    return n;
}

int read_ell_header_file(const wxString& path, ell_header_tokens& out)
{
    std::string bytes;
    // A file that cannot be read gives -1, which keeps it apart from 0, a readable file that does
    // not start like a header.
    if (read_regular_prefix(path, header_read_limit, bytes) != read_refusal::none)
        return -1;
    return scan_ell_header(bytes, out);
}

bool ell_body_key(const longnumber& x, secure_bytes& key)
{
    longnumber copy(x);
    copy.set_secret(true);
    // The count from setsize becomes the key length, so the key is as long as the number and not
    // of a fixed size. A count of zero gives no key.
    const uint32_t n = copy.setsize(1);
    if (n == 0 || !key.resize(n))
        return false;
    std::memcpy(key.data(), copy.digits, n);
    return true;
}

// Undoes the recipient's half of the exchange: v is k times the public point, which is d times the
// base point, so multiplying by the inverse of d leaves k times the base point. With k = 5 and d =
// 3, v is 15 G and r becomes 5 G, whose x is the body key.
bool ell_body_point(const ellpoint& v, const longnumber& d, ellipdomain& domain, ellpoint& r)
{
    longnumber inverse;
    inverse.set_secret(true);
    if (!scalar_inverse(inverse, d, domain))
        return false;
    r.assign(v);
    r.neutral = 0;
    ellpoint::kmult(r, inverse, domain, 1);
    return !r.neutral;
}

size_t cap_prefix_length(bool intrinsic)
{
    // Must agree with what cap_header writes ahead of the header: an intrinsic cap has a primer
    // but no salt.
    return intrinsic ? cap_primer_length : cap_salt_length + cap_primer_length;
}

wxString intrinsic_cap_word()
{
    return translated("intrinsic");
}

bool lead_is_clean(const unsigned char* lead, size_t n)
{
    // Testing i + 1 < n, and not i < n - 1, keeps a length of 0 from wrapping round; lengths 0 and
    // 1 hold no pair and give true.
    for (size_t i = 0; i + 1 < n; ++i)
        if (lead[i] == 'X' && lead[i + 1] == ':')
            return false;
    return true;
}

void fill_metainfo_lead(unsigned char lead[metainfo_lead_length], const std::function<unsigned char()>& next)
{
    for (size_t i = 0; i < metainfo_lead_length; ++i)
        lead[i] = next();
    size_t i = 0;
    // read_metainfo takes the first "X:" as the end of the block, so the random lead must not
    // contain one. Take X, X, ':' with the pair found at index 1: if it is redrawn as ':', 'q',
    // the bytes at 0 and 1 now form a mark. Stepping back one place catches that.
    while (i + 1 < metainfo_lead_length) {
        bool redrawn = false;
        while (lead[i] == 'X' && lead[i + 1] == ':') {
            lead[i] = next();
            lead[i + 1] = next();
            redrawn = true;
        }
        // A new byte i may complete an "X:" with its left neighbour.
        if (redrawn && i > 0)
            --i;
        else
            ++i;
    }
}

void draw_metainfo_lead(unsigned char lead[metainfo_lead_length])
{
    fill_metainfo_lead(lead, [] { return (unsigned char)random_pool.getbyte(); });
}

wxString metainfo_name_token(const wxString& path)
{
    wxString name, ext;
    bool has_ext = false;
    wxFileName::SplitPath(path, nullptr, nullptr, &name, &ext, &has_ext, wxPATH_NATIVE);
    const wxString mark = ell_end_mark(), safe = translated("X_");
    name.Replace(" ", "_");
    name.Replace(mark, safe);
    // Blanks in the extension go too: the readers take the token up to the
    // first blank and would restore a cut name.
    ext.Replace(" ", "_");
    ext.Replace(mark, safe);
    if (!ext.empty())
        name += "." + ext;
    return name;
}

size_t padding_blanks(unsigned r16, uint64_t length, unsigned r8, double divisor)
{
    // The product is formed in double, so a long file cannot overflow it. With r16 = 256, length =
    // 10000 and divisor = 100 the root is 160, and r8 = 7 makes 167 blanks. An empty file gets r8
    // blanks alone.
    const double v = std::sqrt(double(r16) * double(length) / divisor);
    return size_t(v) + r8;
}

std::string metainfo_block(const unsigned char lead[metainfo_lead_length], const wxString& token,
                           size_t blanks)
{
    std::string out(reinterpret_cast<const char*>(lead), metainfo_lead_length);
    out += ell_header_bytes(translated(" fnam: ") + token);
    out.append(blanks, ' ');
    // The blank before the mark keeps the token apart from it even when no padding is added:
    // "a.txt" then ends as "a.txt X:".
    out += ell_header_bytes(" " + ell_end_mark());
    return out;
}

metainfo_read read_metainfo(const std::string& plain_start, std::string& token, size_t& block_length)
{
    const std::string mark = ell_header_bytes(ell_end_mark());
    const size_t at = plain_start.find(mark);
    if (at == std::string::npos)
        return metainfo_read::no_end_mark;
    // Set as soon as a mark is found, even if the result is then no_name. token is changed only
    // when the result is ok.
    block_length = at + mark.size();
    if (block_length <= metainfo_lead_length)
        return metainfo_read::no_name;
    const std::string rest = plain_start.substr(metainfo_lead_length, at - metainfo_lead_length);
    // Tokens are cut at their width, as the headers have always been read.
    text_scan s(rest);
    std::string t;
    if (!s.literal(" fnam: ") || !s.token_cut(t, metainfo_token_width))
        return metainfo_read::no_name;
    token = t;
    return metainfo_read::ok;
}
