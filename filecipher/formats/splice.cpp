/*
 * Builds a file from a pilot, an optional marker, random filler and a trailing part, and searches
 * a file for such a marker. Both public joins run through one routine, which opens all three files
 * before it copies anything and commits only after the last byte. The search walks the file one
 * start position at a time over a sliding window of decoded characters, so memory stays bounded
 * however large the limit is.
 */
#include "filecipher/formats/splice.h"
#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "core/files/staged_output.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/modes/stream_common.h"

#include <climits>
#include <cstddef>
#include <cwchar>
#include <vector>

namespace {

constexpr size_t copy_chunk = size_t(1) << 16;

bool splice(const wxString& pilot, const wxString& trailing, const wxString& target,
            const wxString* terminator, int count, uint64_t trailing_offset)
{
    stream_input head;
    if (!head.open(pilot)) {
        newsbox(translated("pilotfile could not be opened"));
        return false;
    }
    staged_output out;
    // A target that is also the trailing file is refused here, before any output is opened.
    if (same_file(target, trailing) || !out.open(target, pilot)) {
        newsbox(translated("targetfile could not be opened"));
        return false;
    }
    stream_input tail;
    if (!tail.open(trailing)) {
        newsbox(translated("trailing file could not be opened"));
        return false;
    }
    // From here ok carries the first failure forward: each later step is skipped once it is false,
    // so commit is reached only with every part written.
    bool ok = copy_into(head, 0, out);
    if (ok && terminator && !terminator->empty()) {
        const std::string utf8 = terminator->utf8_string();
        ok = out.write(utf8.data(), utf8.size());
    }
    for (int i = 0; ok && i < count; ++i) {
        // A negative result means the pool gave no byte; the join then fails instead of writing a
        // predictable filler.
        const int b = random_pool.getbyte();
        if (b < 0)
            ok = false;
        else {
            const unsigned char c = static_cast<unsigned char>(b);
            ok = out.write(&c, 1);
        }
    }
    ok = ok && copy_into(tail, trailing_offset, out) && out.commit();
    if (!ok) {
        out.discard();
        newsbox(translated("targetfile could not be written"));
    }
    return ok;
}

// The character a file byte compares as.
wchar_t byte_char(unsigned char c)
{
    if (c < 128)
        return wchar_t(c);
    // A fresh state for each byte means it is judged alone. In a UTF-8 locale no single byte from
    // 128 up is a whole character, so all of them become '?'.
    std::mbstate_t state{};
    wchar_t w = 0;
    const char byte = static_cast<char>(c);
    const size_t n = std::mbrtowc(&w, &byte, 1, &state);
    return (n == 1) ? w : wchar_t('?');
}

} // namespace

bool splice_files(const wxString& pilot, const wxString& trailing, const wxString& target)
{
    return splice(pilot, trailing, target, nullptr, 0, 0);
}

bool splice_files_term(const wxString& pilot, const wxString& trailing, const wxString& target,
                       const wxString& terminator, int count, uint64_t trailing_offset)
{
    return splice(pilot, trailing, target, &terminator, count, trailing_offset);
}

bool seekterm(const wxString& path, const wxString& terminator, int& pos, unsigned limit)
{
    if (terminator.empty())
        return false;
    stream_input in;
    if (!in.open(path)) {
        newsbox(translated("could not open file to seek terminator"));
        return false;
    }
    // Cleared only once the file is open, which is why the earlier failures leave pos untouched.
    pos = 0;
    const std::wstring term = terminator.ToStdWstring();
    const size_t m = term.size();
    wchar_t table[256];
    // Decoding the 256 byte values once spares a locale call for each byte of the file.
    for (int c = 0; c < 256; ++c)
        table[c] = byte_char(static_cast<unsigned char>(c));
    // Starts 0 ... limit - 1 (0 also for limit 0); the match may run past the limit.
    const uint64_t last_start = limit == 0 ? 0 : uint64_t(limit) - 1;
    // With limit 2000 and a 17-character terminator the last start is 1999 and 2016 bytes are
    // needed, enough for a match beginning at the very last start.
    const uint64_t needed = last_start + m; // bytes that can matter
    std::vector<wchar_t> text; // the file's characters from offset base on
    std::vector<unsigned char> chunk(copy_chunk);
    uint64_t base = 0, read_so_far = 0;
    uint64_t s = 0;
    for (;;) {
        // text[0] is the character at file offset base. Passed characters are dropped only in
        // blocks of 65536, since erasing one at each step would shift the whole window every time.
        if (s - base >= copy_chunk) {
            text.erase(text.begin(), text.begin() + std::ptrdiff_t(s - base));
            base = s;
        }
        // Keep at least m characters from s on in memory, reading in chunks.
        while (base + text.size() < s + m && read_so_far < needed) {
            const uint64_t want64 = needed - read_so_far;
            const size_t want = want64 < chunk.size() ? size_t(want64) : chunk.size();
            size_t got = 0;
            if (!in.read(chunk.data(), want, got) || got == 0)
                break;
            for (size_t i = 0; i < got; ++i)
                text.push_back(table[chunk[i]]);
            read_so_far += got;
        }
        if (base + text.size() < s + m)
            return false; // the file ends before a start byte or inside a match
        bool match = true;
        for (size_t k = 0; k < m && match; ++k)
            match = text[size_t(s - base) + k] == term[k];
        if (match) {
            // pos is an int, so a match ending beyond its range is reported as not found rather
            // than wrapped.
            if (s + m > uint64_t(INT_MAX))
                return false;
            pos = int(s + m);
            return true;
        }
        if (s >= last_start)
            return false;
        ++s;
    }
}
