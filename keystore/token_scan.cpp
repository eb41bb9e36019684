#include "keystore/token_scan.h"

#include <cctype>

void token_scan::skip_space()
{
    int c;
    while ((c = std::getc(in_)) != EOF && std::isspace(c))
        ;
    if (c != EOF)
        std::ungetc(c, in_);
}

bool token_scan::literal(const char* text)
{
    skip_space();
    for (const char* p = text; *p; ++p) {
        const int c = std::getc(in_);
        if (c != (unsigned char)*p) {
            if (c != EOF)
                std::ungetc(c, in_);
            return false;
        }
    }
    return true;
}

token_scan::got token_scan::token(std::string& out, size_t limit)
{
    skip_space();
    out.clear();
    int c;
    while ((c = std::getc(in_)) != EOF && !std::isspace(c)) {
        if (out.size() == limit) {
            out.clear();
            return got::too_long;
        }
        out.push_back(char(c));
    }
    if (c != EOF)
        std::ungetc(c, in_);
    return out.empty() ? got::absent : got::value;
}

bool token_scan::at_end()
{
    skip_space();
    const int c = std::getc(in_);
    if (c == EOF)
        return true;
    std::ungetc(c, in_);
    return false;
}
