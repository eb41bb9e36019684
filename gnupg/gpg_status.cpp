/*
 * Turns lines printed by GnuPG into gpg_status records and draws conclusions from them. A
 * verification passes from status_lines, which drops lines without the status prefix, through
 * signature_groups to signed_by, which is true as soon as one group passes the checks of
 * group_signed_by. Callers after a single fact use has_status or find_status, and gpg_hint_text
 * sends its one line through the same parser. The id helpers serve both typed ids and ids found in
 * records. Nothing is remembered between calls.
 */
#include "gnupg/gpg_status.h"
#include "core/translate.h"

#include <string>

bool parse_status_line(const wxString& line, gpg_status& out)
{
    static const wxString prefix = "[GNUPG:] ";
    if (!line.StartsWith(prefix))
        return false;
    // Clears what an earlier line left behind, since status_lines reuses one record and args would
    // otherwise pile up. It comes after the prefix test, so a line that is no status line leaves
    // out untouched.
    out = gpg_status();
    wxString word;
    // Closes the current word: the first becomes the keyword, later ones arguments. Empty words
    // are dropped, so two spaces in a row add no empty argument and do not shift the positions
    // that arg(i) counts.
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

// The pointer leads into st, so it holds only while that vector lives unchanged. With duplicates
// the first record wins.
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
    // The last field has no colon after it: "a::b" gives "a", "" and "b", and an empty line gives
    // one empty field.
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
    // Every text ends with the empty one, so without this test an absent id would match any key.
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

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// GnuPG writes a user id in a status line with %XX for bytes it must not
// show plainly; the bytes are UTF-8.
wxString percent_decoded(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const std::string in(utf8.data(), utf8.length());
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && hex_value(in[i + 1]) >= 0 && hex_value(in[i + 2]) >= 0) {
            int byte = hex_value(in[i + 1]) * 16 + hex_value(in[i + 2]);
            // "%3A" gives 3 * 16 + 10 = 58, a colon, and skips both digits. "%0A" gives 10, below
            // 0x20, so its three characters are copied one by one.
            if (byte >= 0x20 && byte != 0x7f) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    wxString decoded = wxString::FromUTF8(out.data(), out.size());
    // FromUTF8 returns an empty text for bytes that are not valid UTF-8; the text then goes back
    // with its escapes.
    return decoded.empty() && !out.empty() ? text : decoded;
}

} // namespace

wxString gpg_hint_text(const wxString& hint_line)
{
    gpg_status st;
    if (!parse_status_line(hint_line, st))
        return hint_line;
    wxString rest;
    // Argument 0 is the key id, so the name starts at 1 and its words are joined again with single
    // spaces.
    for (size_t i = 1; i < st.args.size(); ++i)
        rest += (i > 1 ? " " : "") + st.args[i];
    if (st.keyword == "USERID_HINT" && !st.args.empty())
        return translated("user ID \"") + percent_decoded(rest) + translated("\", key ID ") + st.args[0];
    wxString words = st.keyword;
    for (const wxString& a : st.args)
        words += " " + a;
    return words;
}

namespace {

bool is_verdict(const wxString& keyword)
{
    static const wxString verdicts[] = {"GOODSIG", "BADSIG", "ERRSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG"};
    for (const wxString& v : verdicts)
        if (keyword == v)
            return true;
    return false;
}

bool is_fingerprint(const wxString& s)
{
    return s.length() == 40 && gpg_keyid_ok(s);
}

bool group_signed_by(const std::vector<gpg_status>& group, const wxString& signer_id)
{
    const gpg_status* verdict = nullptr;
    const gpg_status* valid = nullptr;
    for (const gpg_status& s : group) {
        if (is_verdict(s.keyword)) {
            // A second verdict or a second VALIDSIG makes it unclear which belongs together, so
            // the group is refused.
            if (verdict)
                return false;
            verdict = &s;
        } else if (s.keyword == "VALIDSIG") {
            if (valid)
                return false;
            valid = &s;
        }
    }
    // Ten arguments at least, because args[9] is read below.
    if (!verdict || verdict->keyword != "GOODSIG" || !valid || valid->args.size() < 10)
        return false;
    // The signature may come from a subkey: GOODSIG names it, VALIDSIG gives
    // its fingerprint first and the primary key's last.
    const wxString& signing = valid->args[0];
    const wxString& primary = valid->args[9];
    const wxString good_id = verdict->arg(0);
    return is_fingerprint(signing) && is_fingerprint(primary) && gpg_keyid_ok(good_id) &&
           gpg_ids_match(signing, good_id) && gpg_ids_match(primary, signer_id) &&
           primary.length() >= signer_id.length();
}

} // namespace

std::vector<std::vector<gpg_status>> signature_groups(const std::vector<gpg_status>& st)
{
    std::vector<std::vector<gpg_status>> groups(1);
    bool has_verdict = false;
    for (const gpg_status& s : st) {
        const bool verdict = is_verdict(s.keyword);
        // GOODSIG, VALIDSIG, BADSIG without any NEWSIG gives two groups, the second starting at
        // BADSIG. Lines ahead of the first NEWSIG form a group of their own.
        if (s.keyword == "NEWSIG" || (verdict && has_verdict)) {
            if (!groups.back().empty())
                groups.emplace_back();
            has_verdict = false;
        }
        groups.back().push_back(s);
        has_verdict = has_verdict || verdict;
    }
    // Without input the one group made at the start is still empty, and the result is then an
    // empty list.
    if (groups.back().empty())
        groups.pop_back();
    return groups;
}

bool signed_by(const std::vector<std::vector<gpg_status>>& groups, const wxString& signer_id)
{
    // gpg_keyid_ok alone would let an 8-digit id through, which many keys can share.
    if (!(signer_id.length() == 16 || signer_id.length() == 40) || !gpg_keyid_ok(signer_id))
        return false;
    for (const auto& g : groups)
        if (group_signed_by(g, signer_id))
            return true;
    return false;
}
