/*
 * Writes and reads cipher files made of a text header, a terminator, optional random filler and a
 * binary body. The body is staged in a uniquely named file, then joined behind the header into a
 * target that is committed last. For reading, the header is cut off at its terminator and a
 * scanner walks through it with scanf-like rules, each call continuing at the shared position pos_
 * where the one before stopped.
 */
#include "filecipher/header_files.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/stream_common.h"
#include "hashing/file_stream.h"
#include "hashing/hash_by_name.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

wxString header_terminator()
{
    return translated("end_header_info::");
}

std::string narrow_path(const wxString& path)
{
    return narrow_file_name(path);
}

body_file::~body_file()
{
    remove();
}

bool body_file::make(const wxString& base)
{
    remove();
    const std::string narrow = narrow_file_name(base);
    if (narrow.empty())
        return false;
    // mkostemp writes the chosen name over the six X's, so it needs a writable, NUL-terminated
    // copy of the template.
    std::vector<char> name(narrow.begin(), narrow.end());
    for (char c : std::string(".XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC); // O_EXCL, mode 0600
    if (fd < 0)
        return false;
    ::close(fd);
    // Set only after the file exists, so remove after a failed make has nothing to unlink. The
    // descriptor is closed already; from here the file is held by name alone.
    narrow_ = name.data();
    name_ = wxString(narrow_.c_str(), wxConvLibc);
    return true;
}

void body_file::remove()
{
    if (!narrow_.empty())
        ::unlink(narrow_.c_str());
    narrow_.clear();
    name_.clear();
}

bool join_header_and_body(const wxString& target, const std::string& header, int filler,
                          const wxString& body)
{
    // The body is opened first, so a missing one fails before any output is started.
    stream_input in;
    if (!in.open(body)) {
        newsbox(translated("trailing file could not be opened"));
        return false;
    }
    staged_output out;
    if (!out.open(target, body)) {
        newsbox(translated("targetfile could not be opened"));
        return false;
    }
    const std::string term = utf8_of(header_terminator());
    bool ok = out.write(header.data(), header.size()) && out.write(term.data(), term.size());
    if (ok && filler > 0) {
        std::vector<unsigned char> fill(static_cast<size_t>(filler));
        // Only a result of 1 counts as filled; otherwise the filler is not written and the join
        // fails. A filler of zero or less writes nothing.
        ok = random_pool.fill_bytes(filler, fill.data()) == 1 && out.write(fill.data(), fill.size());
    }
    std::vector<unsigned char> chunk(1 << 18);
    // The length is taken once, and every read must deliver the full amount asked for. A body that
    // shrinks during the copy therefore fails the join instead of giving a truncated target.
    uint64_t left = in.length();
    while (ok && left > 0) {
        size_t got = 0;
        const size_t want = size_t(std::min<uint64_t>(left, chunk.size()));
        ok = in.read(chunk.data(), want, got) && got == want && out.write(chunk.data(), got);
        left -= got;
    }
    ok = ok && out.commit();
    if (!ok)
        newsbox(translated("targetfile could not be written"));
    return ok;
}

header_search find_header_end(const wxString& path, unsigned limit, int64_t& body_offset,
                              std::string& header)
{
    stream_input in;
    if (!in.open(path)) {
        // A file that does not exist is left to the caller without a message; the notice appears
        // only when the name is there but cannot be opened.
        const std::string n = narrow_file_name(path);
        if (!n.empty() && ::access(n.c_str(), F_OK) == 0)
            newsbox(translated("could not open file to seek terminator"));
        return header_search::not_opened;
    }
    const std::string term = utf8_of(header_terminator());
    const size_t tlen = term.size();
    if (tlen == 0)
        return header_search::not_found;
    // Offset 0 is tried even with a limit of 0.
    const size_t starts = std::max<size_t>(limit, 1);
    // Exactly the bytes a permitted match can cover: limit 2000 and a 17-byte terminator give
    // 2016, so a match starting at 1999 still fits and one at 2000 does not.
    std::string head(starts + tlen - 1, '\0');
    size_t got = 0;
    if (!in.read(reinterpret_cast<unsigned char*>(&head[0]), head.size(), got))
        return header_search::not_found;
    // Drops the zero padding after a short read, so only bytes from the file are searched.
    head.resize(got);
    const size_t at = head.find(term.data(), 0, tlen);
    if (at == std::string::npos || at >= starts)
        return header_search::not_found;
    body_offset = int64_t(at + tlen);
    header = head.substr(0, at + tlen);
    return header_search::found;
}

namespace {
bool is_space(char c)
{
    // A fixed list instead of isspace, so the current locale cannot change how a header is split.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

void header_scanner::skip_space()
{
    while (pos_ < s_.size() && is_space(s_[pos_]))
        ++pos_;
}

bool header_scanner::literal(const char* pattern)
{
    for (const char* p = pattern; *p; ++p) {
        // White space in the pattern matches any run of it, even none: "nonce: " accepts both
        // "nonce:ab" and "nonce:", a newline, then "ab". On a mismatch pos_ stays where the
        // comparison stopped and is not set back.
        if (is_space(*p)) {
            skip_space();
            continue;
        }
        if (pos_ >= s_.size() || s_[pos_] != *p)
            return false;
        ++pos_;
    }
    return true;
}

bool header_scanner::token(size_t width, std::string& out)
{
    skip_space();
    const size_t start = pos_;
    // Stops at white space or after width characters: width 4 on "abcdef" yields "abcd" and leaves
    // "ef" for the next call. When nothing is taken, out is unchanged, though leading space has
    // been passed.
    while (pos_ < s_.size() && pos_ - start < width && !is_space(s_[pos_]))
        ++pos_;
    if (pos_ == start)
        return false;
    out.assign(s_, start, pos_ - start);
    return true;
}

bool header_scanner::integer(int& value)
{
    skip_space();
    // Parsing runs on a local copy, so after a failure pos_ has moved past leading space only.
    size_t p = pos_;
    bool negative = false;
    if (p < s_.size() && (s_[p] == '+' || s_[p] == '-'))
        negative = s_[p++] == '-';
    int base = 10;
    // The prefix counts only with a hex digit behind it. "0x1f" gives 31 and "017" is octal 15,
    // while "0xg" is read as octal 0 and leaves "xg" unread.
    if (p + 1 < s_.size() && s_[p] == '0' && (s_[p + 1] == 'x' || s_[p + 1] == 'X') && p + 2 < s_.size() &&
        std::isxdigit(static_cast<unsigned char>(s_[p + 2]))) {
        base = 16;
        p += 2;
    } else if (p < s_.size() && s_[p] == '0') {
        base = 8;
    }
    long long v = 0;
    size_t digits = 0;
    while (p < s_.size()) {
        const char c = s_[p];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (d >= base)
            break;
        v = v * base + d;
        // Checked after every digit, so v cannot overflow however long the number is. The sign is
        // applied later, which makes -2147483647 the lowest value accepted; -2147483648 fails.
        if (v > INT_MAX)
            return false;
        ++digits;
        ++p;
    }
    // Rejects a lone sign and text that starts with no digit.
    if (digits == 0)
        return false;
    value = int(negative ? -v : v);
    pos_ = p;
    return true;
}

wxString token_text(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

wxString hex_of(longnumber& value)
{
    wxString out;
    value.setsize(1);
    value.to_hex(out, 0);
    return out;
}

bool header_mac(longnumber& value, const wxString& path, const longnumber& key, int h,
                const wxString& hash_name, uint32_t offset)
{
    if (!get_lonu_keyed_hash(value, path, key, h, hash_name, true, offset))
        return false;
    value.setsize(1);
    // Longer hash values are cut to 48 bytes; shorter ones keep their length.
    if (value.len > 48)
        value.resize(48, 0);
    value.setsize(1);
    return true;
}

std::string utf8_of(const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    // The explicit length keeps a NUL inside the text from cutting the result short.
    return std::string(b.data(), b.length());
}
