// The domain-list file ("ellipse_list.els", and the single-domain ".els"
// export): writer and tolerant reader side by side.
#include "ecc/domains/domain_files.h"
#include "core/text_scan.h"
#include "ecc/domains/domain_list_file.h"

#include "core/files/guarded_output.h"

#include "core/files/replace_file.h"
#include "core/messages.h"
#include "core/translate.h"

#include <string>

namespace {

// A longer token is cut at this width, its rest read as the next token: the
// list has always been read so.
const size_t list_token_width = domain_list_token_bytes;

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool has_space(const std::string& s)
{
    for (char c : s)
        if (text_scan::is_space((unsigned char)c))
            return true;
    return false;
}

// The hex value text of a domain number, or false when it would not read back.
bool hex_text(longnumber number, std::string& out)
{
    wxString hex;
    if (!number.to_hex(hex, 0))
        return false;
    out = (const char*)hex.utf8_str();
    // A value of 498 digits (249 bytes) still fits; at 499 the reader would cut off the last digit
    // and meet it where the next keyword has to stand.
    return out.size() <= list_token_width;
}

} // namespace

bool domain_record_text(const ellipdomain& d, std::string& out)
{
    const wxScopedCharBuffer utf8 = d.name.utf8_str();
    const std::string name(utf8.data(), utf8.length());
    // White space ends a token, so the second word of a name would stand where the reader expects
    // "MODUL:".
    if (name.empty() || name.find('\0') != std::string::npos || name.size() > list_token_width || has_space(name))
        return false;
    std::string p, a, b, q, x, y;
    if (!hex_text(d.modul, p) || !hex_text(d.coeff_a, a) || !hex_text(d.coeff_b, b) ||
        !hex_text(d.q_modul, q) || !hex_text(d.d0.x, x) || !hex_text(d.d0.y, y))
        return false;
    // Set only after every check has passed, so a refused domain leaves out as it was.
    out = "ID: " + name + " \n" + "MODUL: " + p + " \n" + "coeff_A: " + a + " \n" + "coeff_B: " + b +
          " \n" + "q_MODUL: " + q + " \n" + "X0: " + x + " \n" + "Y0: " + y + " \n \n";
    return true;
}

namespace {

// failed ends the reading of the whole list, rejected only skips the record. added means the
// record is usable; read_list does the actual adding.
enum class record_read { added, rejected, failed };

std::string utf8_text(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// The hex digits of a value token; empty when it has none.
std::string hex_digits(const std::string& token)
{
    // Other characters are dropped, not refused: "0x1F" gives "01F".
    std::string digits;
    for (char c : token)
        if (is_hex(c))
            digits.push_back(c);
    return digits;
}

void reject(const wxString& name, const char* why)
{
    throwmsg(translated("domain named : ") + "\"" + name + "\"" + translated(why), 3);
}

// Reads one record (after its "ID:") into work. failed: a keyword or value is
// missing; rejected: the record was read but cannot be used.
record_read read_record(text_scan& scan, ellipdomain& work)
{
    // The order is fixed and shared: index i means the same number here and in values, digits and
    // numbers below.
    static const char* const keywords[6] = {"MODUL:", "coeff_A:", "coeff_B:",
                                            "q_MODUL:", "X0:", "Y0:"};
    std::string name;
    if (!scan.token_cut(name, list_token_width))
        return record_read::failed;
    // All six values are taken before anything is judged, so a rejected record is consumed whole
    // and read_list can go on behind its Y0 value.
    std::string values[6];
    for (int i = 0; i < 6; ++i) {
        scan.skip_space();
        if (!scan.literal(keywords[i]) || !scan.token_cut(values[i], list_token_width))
            return record_read::failed;
    }
    const wxString wname = wxString::FromUTF8(name.data(), name.size());
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8.
    if (wname.empty() || name.find('\0') != std::string::npos) {
        throwmsg(translated("domain record with an unreadable name\nnot imported."), 3);
        return record_read::rejected;
    }
    if (!domain_name_usable(wname)) {
        reject(wname, " \nhas a name that cannot be a file name.\nnot imported.");
        return record_read::rejected;
    }
    std::string digits[6];
    for (int i = 0; i < 6; ++i) {
        digits[i] = hex_digits(values[i]);
        if (digits[i].empty()) {
            reject(wname, " \nholds a value without hex digits.\nnot imported.");
            return record_read::rejected;
        }
    }
    longnumber* numbers[6] = {&work.modul, &work.coeff_a, &work.coeff_b,
                              &work.q_modul, &work.d0.x, &work.d0.y};
    // work is reused from record to record, so a lean state left by an earlier modulus has to go
    // before the new digits come in.
    work.modul.drop_lean();
    for (int i = 0; i < 6; ++i)
        numbers[i]->from_hex(wxString::FromAscii(digits[i].c_str()));
    work.name = wname;
    work.d0.neutral = 0;
    // The file holds no such flag; without the reset, one set for an earlier record would carry
    // over.
    work.a_minus3 = 0;
    if (!domain_numbers_usable(work)) {
        reject(wname, " \nhas an unusable modulus p or group order q.\nnot imported.");
        return record_read::rejected;
    }
    return record_read::added;
}

int read_failed(int result)
{
    // Records added before the error stay in the list, and result still tells of them: a nonzero
    // return does not mean that the file was read to its end.
    throwmsg(translated("error reading ellipse list file.\naborting"), 4);
    return result;
}

} // namespace

int write_list(const domainlist& list, const wxString& path)
{
    // The whole text is built in memory first, so one domain that cannot be stored stops the write
    // before the file is touched.
    std::string text = " \n";
    for (uint32_t i = 0; i < list.count; ++i) {
        std::string record;
        if (!domain_record_text(*list.items[i], record)) {
            newsbox(translated("domain named : ") + "\"" + list.items[i]->name + "\"" +
                    translated(" \ncannot be stored in the domain-list file.\nnothing written."));
            return 0;
        }
        text += record;
    }
    // The spaces keep the end word a token of its own, which the reader compares as a whole.
    text += " END ";
    const replace_result written = replace_file(path, text);
    if (written == replace_result::not_opened) {
        newsbox(translated("could not open domain-list file for writing"));
        return 0;
    }
    if (written != replace_result::done) {
        newsbox(translated("could not write domain-list file\nthe old file is kept"));
        return 0;
    }
    return 1;
}

int read_list(domainlist& list, const wxString& path, bool show_messages)
{
    std::string text;
    switch (read_regular_file(path, domain_list_file_bytes, text)) {
    case read_refusal::none:
        break;
    case read_refusal::not_regular:
        newsbox(translated("domain-list file is not a regular file\nnot read."));
        return 0;
    case read_refusal::too_large:
        newsbox(translated("domain-list file is too large\nnot read."));
        return 0;
    default:
        newsbox(translated("could not open domain-list file"));
        return 0;
    }
    text_scan scan(text);
    // Compared as UTF-8 bytes: the same as decoding each token first.
    const std::string id_word = utf8_text(translated("ID:")), end_word = utf8_text(translated("END"));
    ellipdomain work;
    int result = 0;
    std::string token;
    for (;;) {
        // Whatever stands before the first record is skipped. The token must equal the word
        // exactly: "ID:abc" without a space is passed over.
        if (!scan.token_cut(token, list_token_width))
            return read_failed(result);
        if (token == id_word)
            break;
    }
    for (;;) {
        // At this point the scanner stands just behind an "ID:", found by the loop above or by the
        // one below.
        const record_read r = read_record(scan, work);
        if (r == record_read::failed)
            return read_failed(result);
        // A rejected record keeps the earlier result. With 4 domains in the list and three
        // records, the second rejected, adds that each append return 5 and then 6, and 6 is the
        // final result.
        if (r == record_read::added)
            result = list.add(&work, show_messages);
        // Unknown tokens between records are ignored. Only the end word counts as a proper finish;
        // text that runs out first is reported as an error.
        for (;;) {
            if (!scan.token_cut(token, list_token_width))
                return read_failed(result);
            if (token == id_word)
                break;
            if (token == end_word) {
                throwmsg(translated("ellipse list file read properly"), 1);
                return result;
            }
        }
    }
}

int reload(domainlist& list, const wxString& path)
{
    // The list is emptied before the file is opened, so a file that cannot be read leaves it
    // empty.
    list.clear();
    return read_list(list, path, false);
}

int domainlist::write_list(const wxString& path) const
{
    // The leading :: is needed: inside the class the plain name finds this member, which does not
    // take the list as an argument.
    return ::write_list(*this, path);
}

int domainlist::read_list(const wxString& path, bool show_messages)
{
    return ::read_list(*this, path, show_messages);
}

int domainlist::reload(const wxString& path)
{
    return ::reload(*this, path);
}
