#pragma once
// Formatted reading of the domain files, one character at a time from an open
// file: white space, exact keywords and width-bounded tokens, as the stdio
// scanf directives " ", "KEYWORD:" and " %Ns" read them, but with the width
// always enforced so that no token can outgrow its buffer.
#include <cstdio>
#include <string>

class domain_scanner {
public:
    explicit domain_scanner(FILE* file) : file_(file) {}

    // Skips any amount of white space (none included).
    void skip_space();
    // Matches the characters of text exactly; the first character that does
    // not match is left unread. False also at the end of the file.
    bool literal(const char* text);
    // Skips white space, then reads 1 to width non-white-space characters.
    // False at the end of the file.
    bool token(std::string& out, size_t width);

    static bool is_space(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

private:
    FILE* file_;
};

// Closes a file on every way out.
class file_closer {
public:
    explicit file_closer(FILE* f) : f_(f) {}
    ~file_closer()
    {
        if (f_)
            std::fclose(f_);
    }
    file_closer(const file_closer&) = delete;
    file_closer& operator=(const file_closer&) = delete;

private:
    FILE* f_;
};
