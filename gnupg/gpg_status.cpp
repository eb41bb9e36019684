#include "gnupg/gpg_status.h"

bool parse_status_line(const wxString& line, gpg_status& out)
{
    static const wxString prefix = "[GNUPG:] ";
    if (!line.StartsWith(prefix))
        return false;
    out = gpg_status();
    wxString word;
    auto take = [&] {
        if (word.empty())
            return;
        if (out.keyword.empty())
            out.keyword = word;
        else
            out.args.push_back(word);
        word.clear();
    };
    for (wxUniChar c : line.Mid(prefix.length())) {
        if (c == ' ')
            take();
        else
            word += c;
    }
    take();
    return !out.keyword.empty();
}

std::vector<gpg_status> status_lines(const wxArrayString& lines)
{
    std::vector<gpg_status> all;
    gpg_status st;
    for (const wxString& line : lines)
        if (parse_status_line(line, st))
            all.push_back(st);
    return all;
}

bool has_status(const std::vector<gpg_status>& st, const wxString& keyword)
{
    return find_status(st, keyword) != nullptr;
}

const gpg_status* find_status(const std::vector<gpg_status>& st, const wxString& keyword)
{
    for (const gpg_status& s : st)
        if (s.keyword == keyword)
            return &s;
    return nullptr;
}

std::vector<wxString> colon_fields(const wxString& line)
{
    std::vector<wxString> fields;
    wxString cur;
    for (wxUniChar c : line) {
        if (c == ':') {
            fields.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields.push_back(cur);
    return fields;
}

bool gpg_keyid_ok(const wxString& id)
{
    if (id.length() < 8 || id.length() > 40)
        return false;
    for (wxUniChar c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool gpg_ids_match(const wxString& a, const wxString& b)
{
    if (a.empty() || b.empty())
        return false;
    wxString x = a.Upper(), y = b.Upper();
    if (x.length() < y.length())
        std::swap(x, y);
    return x.EndsWith(y);
}

wxString gpg_path_arg(const wxString& path)
{
    if (path.StartsWith("-"))
        return "./" + path;
    return path;
}

bool gpg_bad_passphrase(const wxArrayString& out, const wxArrayString& err)
{
    for (const gpg_status& s : status_lines(out))
        if (s.keyword == "BAD_PASSPHRASE")
            return true;
    for (const wxString& line : err)
        if (line.Lower().Contains("bad passphrase"))
            return true;
    return false;
}
