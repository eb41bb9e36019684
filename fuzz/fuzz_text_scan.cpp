// The text reader against the stdio formatted reader the key lists, the MAC,
// signature, key export and salt files were written for: on any bytes and
// each of their patterns (the first byte picks one, or a number), the same fields, values
// and bytes read, on a stream and in memory; a "%i" number reads the same
// bytes, and the same value wherever it is within int.
#include "core/text_scan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const patterns[] = {
    " id: %40s Name: %40s \n", " id: %20s Name: %*s \n", " id: %30s \n",   " id: %25s",
    "Name: %30s ",             " DomName: %30s ",        " d: %40s",       " Name: %*s ",
    "ID_of_key: %30s ",        " MAC: %40s",             " salt:%10s",     "Domnam: %6s ",
    "%3s%2s",                  " %1s %1s ",
};
constexpr size_t pattern_count = sizeof patterns / sizeof patterns[0];

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Longer than any width read: a value that stays so was not stored.
const std::string unread(100, '?');

size_t stored_of(const std::string& x, const std::string& y)
{
    return size_t(x != unread) + size_t(y != unread);
}

void check_pattern(const char* pattern, std::string& input)
{
    char a[64] = {}, b[64] = {};
    std::FILE* ref = fmemopen(&input[0], input.size(), "r");
    std::FILE* in = fmemopen(&input[0], input.size(), "r");
    if (!ref || !in)
        std::abort();
    const int r = std::fscanf(ref, pattern, a, b);
    std::string x = unread, y = unread, mx = unread, my = unread;
    std::string* const values[] = {&x, &y};
    std::string* const memory_values[] = {&mx, &my};
    const size_t got = text_scan(in).fields(pattern, values, 2);
    text_scan memory(input);
    check(memory.fields(pattern, memory_values, 2) == got);
    const size_t stored = stored_of(x, y);
    check(stored == (r == EOF ? 0 : size_t(r)));
    check(std::strstr(pattern, "%*") || got == stored);
    check(std::ftell(in) == std::ftell(ref) && long(memory.position()) == std::ftell(ref));
    check(mx == x && my == y);
    check(stored < 1 || before_nul(x) == a);
    check(stored < 2 || before_nul(y) == b);
    std::fclose(ref);
    std::fclose(in);
}

void check_integer(std::string& input)
{
    std::FILE* ref = fmemopen(&input[0], input.size(), "r");
    std::FILE* in = fmemopen(&input[0], input.size(), "r");
    if (!ref || !in)
        std::abort();
    int stdio = 0, mine = 0;
    const int r = std::fscanf(ref, "%i", &stdio);
    const text_scan::number_read got = text_scan(in).integer(mine);
    check(std::ftell(in) == std::ftell(ref));
    check((got == text_scan::number_read::absent) == (r != 1));
    check(got != text_scan::number_read::value || mine == stdio);
    std::fclose(ref);
    std::fclose(in);
    // In memory the same value, or the same refusal.
    int kept = 0;
    check(text_scan(input).integer(kept) == got && (got != text_scan::number_read::value || kept == mine));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t pick = data[0] % (pattern_count + 1);
    if (pick < pattern_count)
        check_pattern(patterns[pick], input);
    else
        check_integer(input);
    return 0;
}
