/*
 * Cuts text from a stdio stream or a memory block into tokens, lines, scanf-like fields and
 * integers. get() and unget() hide which source is in use and keep read_ as the count of bytes
 * consumed, which in memory is also the index of the next byte. The parsers put back the byte that
 * ended a value, so the next call still sees it. Looking further ahead and stepping back work in
 * memory only.
 */
#include "core/text_scan.h"

#include <climits>
#include <cstdint>
#include <cstring>

int text_scan::get()
{
    if (stream()) {
        const int c = std::getc(in_);
        if (c != EOF)
            ++read_;
        return c;
    }
    if (read_ >= size_)
        return EOF;
    // The cast keeps a 0xFF byte distinct from EOF.
    return (unsigned char)data_[read_++];
}

void text_scan::unget(int c)
{
    // get() doesn't count EOF, so read_ must stay; callers can hand back whatever get() returned.
    if (c == EOF)
        return;
    if (stream())
        std::ungetc(c, in_);
    --read_;
}

int text_scan::peek()
{
    const int c = get();
    unget(c);
    return c;
}

void text_scan::skip_space()
{
    int c;
    while ((c = get()) != EOF && is_space(c))
        ;
    unget(c);
}

bool text_scan::literal(const char* text)
{
    for (const char* t = text; *t; ++t) {
        // White space in text matches a run of any length, even none. On a mismatch only the
        // differing byte is put back; those matched before it stay consumed.
        if (is_space((unsigned char)*t)) {
            skip_space();
            continue;
        }
        const int c = get();
        if (c != (unsigned char)*t) {
            unget(c);
            return false;
        }
    }
    return true;
}

size_t text_scan::span(size_t limit) const
{
    size_t n = 0;
    while (n < limit && read_ + n < size_ && !is_space((unsigned char)data_[read_ + n]))
        ++n;
    return n;
}

bool text_scan::read_token(std::string& out, size_t limit)
{
    if (!stream()) {
        const size_t n = span(limit);
        out.assign(data_ + read_, n);
        read_ += n;
        return n > 0;
    }
    // Room for the whole token first: a secret value grows in no buffer that
    // is then let go unwiped.
    out.clear();
    out.reserve(limit < token_room ? limit : token_room);
    int c;
    // The size is tested first, so at the limit no further byte is taken.
    while (out.size() < limit && (c = get()) != EOF) {
        if (is_space(c)) {
            unget(c);
            break;
        }
        out.push_back(char(c));
    }
    return !out.empty();
}

text_scan::token_read text_scan::token(std::string& out, size_t limit)
{
    skip_space();
    if (!read_token(out, limit))
        return token_read::absent;
    // With limit 3, "abcd" yields "abc", then the 'd' seen here makes it too_long; the three bytes
    // stay consumed.
    const int next = peek();
    if (next != EOF && !is_space(next)) {
        out.clear();
        return token_read::too_long;
    }
    return token_read::value;
}

bool text_scan::token_cut(std::string& out, size_t width)
{
    skip_space();
    if (width == 0 || peek() == EOF)
        return false;
    // A longer token is split, not refused: width 3 turns "abcd" into "abc" and leaves "d".
    return read_token(out, width);
}

text_scan::line_read text_scan::rest_of_line(std::string& out, size_t limit)
{
    out.clear();
    int c;
    while ((c = get()) == ' ' || c == '\t')
        ;
    unget(c);
    // The trailing white space may run past the limit: kept apart until a
    // byte after it shows that it belongs to the value.
    std::string tail;
    bool over = false;
    while ((c = get()) != EOF && c != '\n') {
        if (is_space(c)) {
            // limit + 1 bytes are enough to make the sum below exceed the limit, so tail stops
            // growing there.
            if (tail.size() <= limit)
                tail.push_back(char(c));
            continue;
        }
        over = over || out.size() + tail.size() + 1 > limit;
        if (!over) {
            out += tail;
            out.push_back(char(c));
        }
        tail.clear();
    }
    unget(c);
    if (over) {
        out.clear();
        return line_read::too_long;
    }
    return out.empty() ? line_read::empty : line_read::value;
}

// Returns the number of conversions done, counting %*s though it stores nothing: "%3s%*s" on
// "abcde f" stores "abc", skips "de" and returns 2.
size_t text_scan::fields(const char* pattern, std::string* const* values, size_t count)
{
    size_t read = 0, used = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') {
            const char one[2] = {*p, '\0'};
            if (!literal(one))
                return read;
            continue;
        }
        ++p;
        if (*p == '*' && p[1] == 's') {
            ++p;
            skip_space();
            int c;
            size_t n = 0;
            while ((c = get()) != EOF && !is_space(c))
                ++n;
            unget(c);
            if (n == 0)
                return read;
            ++read;
            continue;
        }
        size_t width = 0;
        while (*p >= '0' && *p <= '9' && width < SIZE_MAX / 10)
            width = width * 10 + size_t(*p++ - '0');
        // A missing width leaves 0 and ends the call; used is checked before values is indexed.
        if (*p != 's' || width == 0 || used == count || !token_cut(*values[used], width))
            return read;
        ++used;
        ++read;
    }
    return read;
}

text_scan::number_read text_scan::integer(int& value)
{
    skip_space();
    const size_t start = read_;
    // Memory goes back to the first byte after the white space; a stream keeps what was consumed.
    auto fail = [&](number_read why) {
        if (!stream())
            read_ = start;
        return why;
    };
    bool negative = false;
    int c = get();
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = get();
    }
    int base = 10;
    if (c == '0') {
        const int x = get();
        const bool has_x = x == 'x' || x == 'X';
        const int h = has_x ? peek() : EOF;
        if (has_x && ((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'))) {
            base = 16;
            c = get();
        } else {
            // A zero, octal; an x after it is not part of the number.
            if (!has_x || !stream())
                unget(x);
            // c still holds the '0', which the loop counts as a digit: "017" gives 15, "08" gives
            // 0 and leaves the 8.
            base = 8;
        }
    }
    long long v = 0;
    size_t digits = 0;
    bool too_large = false;
    for (; c != EOF; c = get()) {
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
        // v freezes once past INT_MAX, so it can't overflow while the remaining digits are
        // consumed. The sign comes later, so -2147483648 is too_large as well.
        if (!too_large) {
            v = v * base + d;
            too_large = v > INT_MAX;
        }
        ++digits;
    }
    unget(c);
    if (digits == 0)
        return fail(number_read::absent);
    if (too_large)
        return fail(number_read::too_large);
    value = int(negative ? -v : v);
    return number_read::value;
}

bool text_scan::at_end()
{
    return peek() == EOF;
}

bool text_scan::ahead(const char* text) const
{
    const size_t n = std::strlen(text);
    // The length test comes before memcmp, which therefore stays inside the block.
    return !stream() && size_ - read_ >= n && std::memcmp(data_ + read_, text, n) == 0;
}

bool text_scan::line_end_ahead() const
{
    if (stream())
        return false;
    for (size_t i = read_; i < size_ && is_space((unsigned char)data_[i]); ++i)
        if (data_[i] == '\n')
            return true;
    return false;
}

void text_scan::back(size_t n)
{
    if (!stream())
        read_ = n > read_ ? 0 : read_ - n;
}

std::string before_nul(const std::string& token)
{
    // Without a NUL, find gives npos and substr returns the whole token.
    return token.substr(0, token.find('\0'));
}
