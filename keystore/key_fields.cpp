/*
 * Checks the text fields of a key before they are stored. key_fields_problem takes the limits for
 * the destination from limits_of and runs the text and hex checks in turn; an empty result means
 * no problem, anything else is the message for the user.
 */
#include "keystore/key_fields.h"

#include "core/translate.h"

#include <cctype>
#include <cstdint>

key_text_limits limits_of(key_field_set set)
{
    switch (set) {
    case key_field_set::private_list:
        return {200, 200, 200, 400};
    case key_field_set::public_list:
        return {200, 400, 400, 800};
    case key_field_set::pell_file:
        break;
    }
    // Reached for pell_file, and also for a value outside the enumeration.
    return {300, 300, 300, 600};
}

namespace {

// Well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
bool well_formed_utf8(const std::string& bytes)
{
    // Each pass takes one character: the lead byte gives the number n of continuation bytes and
    // the top bits of cp. E2 82 AC gives n = 2 and cp 0x2, then 0x82, then 0x20AC.
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = (unsigned char)bytes[i];
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + n, so a sequence cut off by the end of the text
        // is refused before it is read.
        if (i + n >= bytes.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char t = (unsigned char)bytes[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Indexed by n, the smallest code point that needs that many continuation bytes. E0 80 AF
        // decodes to 0x2F, below 0x800, and is refused as overlong; ED A0 80 gives the surrogate
        // 0xD800.
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

} // namespace

bool strict_utf8(const wxString& text, std::string& out)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    out.assign(utf8.data(), utf8.length());
    // Text that is not empty but converts to nothing is refused as well. Empty text passes here,
    // so callers must rule it out themselves.
    if (well_formed_utf8(out) && (out.empty() == text.empty()))
        return true;
    out.clear();
    return false;
}

wxString text_token_problem(const wxString& text, size_t limit, const char* what)
{
    std::string utf8;
    if (text.empty() || !strict_utf8(text, utf8) || utf8.empty())
        return translated(what) + translated(" is empty or not valid text\nnot stored");
    for (const char c : utf8) {
        if (std::isspace((unsigned char)c) || (unsigned char)c < 0x20 || c == 0x7f)
            return translated(what) + translated(" holds white space or a control character\nnot stored");
    }
    // The limit counts UTF-8 bytes, not characters: at 200, a hundred two-byte letters just fit
    // and one more is refused.
    if (utf8.size() > limit)
        return translated(what) + wxString::Format(translated(" is longer than %u bytes\nnot stored"),
                                                   unsigned(limit));
    return wxString();
}

// Upper case is refused, so "1f" passes and "1F" does not. Only form and length are checked, not
// the number's value.
wxString hex_token_problem(const wxString& text, size_t limit, const char* what)
{
    if (text.empty())
        return translated(what) + translated(" is empty\nnot stored");
    for (const wxUniChar c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!hex)
            return translated(what) + translated(" is not lower-case hex\nnot stored");
    }
    if (text.length() > limit)
        return translated(what) + wxString::Format(translated(" is longer than %u digits\nnot stored"),
                                                   unsigned(limit));
    return wxString();
}

// Stops at the first problem, so later fields go unchecked until it is solved. A null number2
// means a single number, reported as "d"; otherwise the pair is reported as "Ax" and "Ay".
wxString key_fields_problem(key_field_set set, const wxString& id, const wxString& name,
                            const wxString& domain, const wxString& number1, const wxString* number2)
{
    const key_text_limits l = limits_of(set);
    wxString problem = text_token_problem(id, l.id, "Key-ID");
    if (problem.empty())
        problem = text_token_problem(name, l.name, "holder's name");
    if (problem.empty())
        problem = text_token_problem(domain, l.domain, "domain name");
    if (problem.empty())
        problem = hex_token_problem(number1, l.number, number2 ? "Ax" : "d");
    if (problem.empty() && number2)
        problem = hex_token_problem(*number2, l.number, "Ay");
    return problem;
}

// Turns "My Key" into "My_Key", which text_token_problem accepts; tabs and line breaks stay and
// are still refused there.
wxString blanks_to_underscores(const wxString& text)
{
    wxString out = text;
    out.Replace(translated(" "), translated("_"));
    return out;
}
