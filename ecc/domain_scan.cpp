#include "ecc/domain_scan.h"

void domain_scanner::skip_space()
{
    int c;
    while ((c = std::getc(file_)) != EOF && is_space(c)) {
    }
    if (c != EOF)
        std::ungetc(c, file_);
}

bool domain_scanner::literal(const char* text)
{
    for (const char* t = text; *t; ++t) {
        const int c = std::getc(file_);
        if (c == EOF)
            return false;
        if (c != (unsigned char)*t) {
            std::ungetc(c, file_);
            return false;
        }
    }
    return true;
}

bool domain_scanner::token(std::string& out, size_t width)
{
    out.clear();
    skip_space();
    int c;
    while (out.size() < width && (c = std::getc(file_)) != EOF) {
        if (is_space(c)) {
            std::ungetc(c, file_);
            break;
        }
        out.push_back((char)c);
    }
    return !out.empty();
}
