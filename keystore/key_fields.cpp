#include "keystore/key_fields.h"

#include "core/translate.h"

#include <cctype>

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
    return {300, 300, 300, 600};
}

bool strict_utf8(const wxString& text, std::string& out)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    out.assign(utf8.data(), utf8.length());
    // A lone surrogate or similar does not survive the round trip.
    return wxString::FromUTF8(out.data(), out.size()) == text;
}

wxString text_token_problem(const wxString& text, size_t limit, const char* what)
{
    std::string utf8;
    if (text.empty() || !strict_utf8(text, utf8) || utf8.empty())
        return translated(what) + translated(" is empty or not valid text\nnot stored");
    for (const char c : utf8) {
        if (std::isspace((unsigned char)c))
            return translated(what) + translated(" holds white space\nnot stored");
    }
    if (utf8.size() > limit)
        return translated(what) + wxString::Format(translated(" is longer than %u bytes\nnot stored"),
                                                   unsigned(limit));
    return wxString();
}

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

wxString blanks_to_underscores(const wxString& text)
{
    wxString out = text;
    out.Replace(translated(" "), translated("_"));
    return out;
}
