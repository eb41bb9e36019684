#pragma once
// The one check every writer of the key lists and of ".pell" files runs on
// the texts it stores. A stored token must survive the narrowest reader of
// its file whole: non-empty, valid UTF-8, no white space, within the width.
//
//   key lists: ID 200 bytes; holder and domain name 200 (private lists) or
//              400 (public lists); d at most 400 hex digits, Ax/Ay 800.
//   ".pell":   ID, holder and domain name 300 bytes; Ax/Ay 600 hex digits.
#include <string>
#include <wx/string.h>

enum class key_field_set { private_list, public_list, pell_file };

struct key_text_limits {
    size_t id, name, domain, number;
};
key_text_limits limits_of(key_field_set set);

// The strict UTF-8 form; false when the text does not convert.
bool strict_utf8(const wxString& text, std::string& out);

// Empty when the token may be stored; otherwise the refusal message
// (naming the field). what: "ID", "holder's name", ... as shown.
wxString text_token_problem(const wxString& text, size_t limit, const char* what);
// Lower-case hex digits only, 1..limit of them.
wxString hex_token_problem(const wxString& text, size_t limit, const char* what);

// All fields of one key; numbers: d (one), or Ax and Ay (two). Empty when
// every field is good.
wxString key_fields_problem(key_field_set set, const wxString& id, const wxString& name,
                            const wxString& domain, const wxString& number1,
                            const wxString* number2);

// Every " " turned into "_" (what the text-field writers store).
wxString blanks_to_underscores(const wxString& text);
