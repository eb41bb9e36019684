#pragma once
// Reading "keyword: value" text files the way the formatted reader does
// (whitespace in a pattern skips any whitespace, a literal must match, a
// value is one whitespace-free token), with every value bounded: a token
// longer than its limit is an error, never a cut token read as two.
#include <cstdio>
#include <string>

class token_scan {
public:
    explicit token_scan(std::FILE* in) : in_(in) {}

    enum class got { value, absent, too_long };

    // Skips whitespace, then matches the literal character by character.
    bool literal(const char* text);
    // Skips whitespace, then reads one token of 1..limit characters.
    got token(std::string& out, size_t limit);
    // True when only whitespace is left.
    bool at_end();

private:
    void skip_space();
    std::FILE* in_;
};
