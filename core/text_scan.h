#pragma once
// The one reader of the text formats ("keyword: value" files, cipher
// headers, key lists): white space, fixed words, tokens and numbers, read
// from bytes in memory or from a stream, every field within its width and
// nothing read past the end.
//
// White space is the six characters of the C locale whatever the locale
// is, so that a file reads the same everywhere. A stream is read through
// its own buffer with one byte of pushback, as the stdio formatted reader
// reads it: it is left just after what was read, and the caller, or the
// next scanner made on it, goes on from there.
#include <cstddef>
#include <cstdio>
#include <string>

class text_scan {
public:
    // bytes must outlive the scanner.
    explicit text_scan(const std::string& bytes) : data_(bytes.data()), size_(bytes.size()) {}
    explicit text_scan(std::string&&) = delete;
    explicit text_scan(std::FILE* in) : in_(in) {}

    static bool is_space(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // Skips any amount of white space (none included).
    void skip_space();
    // A blank in text skips any white space (none too); every other character
    // must be the next byte. The first byte that is not is left unread. False
    // also at the end of the input.
    bool literal(const char* text);

    enum class token_read { value, absent, too_long };
    // Skips white space, then reads a token of 1 to limit bytes that are not
    // white space. A longer token is refused (too_long, out empty), never cut.
    token_read token(std::string& out, size_t limit);
    // Skips white space, then reads 1 to width bytes that are not white space.
    // A longer token is cut at width and its rest is the next input: only for
    // the formats that have always been read so (their files split there and
    // must go on reading the same). False, out unchanged, at the end.
    bool token_cut(std::string& out, size_t width);

    enum class line_read { value, empty, too_long };
    // Skips blanks and tabs (never a line end), then reads the rest of the
    // line: the bytes up to the line feed or the end, the line feed left
    // unread, white space at the end dropped (the writer's blank before the
    // line feed, a carriage return). Blanks inside are kept, so a value of
    // several words reads whole. empty: nothing on the rest of the line;
    // too_long: more than limit bytes (the line is read all the same, out
    // empty).
    line_read rest_of_line(std::string& out, size_t limit);

    // Reads a stdio-style pattern: a blank skips white space, "%<width>s" is
    // a token_cut into the next of values, "%*s" skips a token of any length,
    // any other character must match. The number of "%" fields read, the
    // skipped ones included; it stops at the first that does not read. A
    // "%s" without a width reads nothing (no unbounded field).
    size_t fields(const char* pattern, std::string* const* values, size_t count);

    enum class number_read { value, absent, too_large };
    // Skips white space, then an integer as "%i" reads it: optional sign,
    // then 0x hexadecimal, 0 octal or decimal. too_large: the value leaves
    // int (its digits are read, nothing is stored). In memory a failed number
    // leaves the input where it stood after the white space; a stream has one
    // byte of pushback, so there the sign or "0x" before no digit is read.
    number_read integer(int& value);

    // True when nothing is left (white space is not skipped).
    bool at_end();

    // Bytes in memory only (a stream answers false): whether the unread text
    // begins with text, and whether the white space ahead holds a line end.
    // Nothing is read.
    bool ahead(const char* text) const;
    bool line_end_ahead() const;
    // Bytes in memory only (a stream stays): steps back n bytes, to the start
    // at most, so that what was read is read again.
    void back(size_t n);

    // Bytes read so far (by this scanner).
    size_t position() const { return read_; }

private:
    // Reads 0 to limit bytes that are not white space into out.
    bool read_token(std::string& out, size_t limit);
    // In memory: how many bytes ahead, up to limit, are not white space.
    size_t span(size_t limit) const;
    int get();
    void unget(int c);
    int peek();
    bool stream() const { return in_ != nullptr; }

    static constexpr size_t token_room = 64 * 1024;

    const char* data_ = nullptr;
    size_t size_ = 0;
    std::FILE* in_ = nullptr;
    size_t read_ = 0;
};

// A token's bytes before its first NUL. The formats that were once read into
// C-string buffers have always ended a value there; their readers keep it so
// that every file reads as before.
std::string before_nul(const std::string& token);
