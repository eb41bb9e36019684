/*
 * Moves one read position forward through text held in memory; each call goes on where the last
 * one stopped, even after a failed match.
 */
#include "ecc/domain_scan.h"

void domain_scanner::skip_space()
{
    while (pos_ < text_.size() && is_space((unsigned char)text_[pos_]))
        ++pos_;
}

bool domain_scanner::literal(const char* text)
{
    for (const char* t = text; *t; ++t) {
        // A mismatch does not rewind: characters matched before it stay consumed.
        if (pos_ >= text_.size() || text_[pos_] != *t)
            return false;
        ++pos_;
    }
    return true;
}

bool domain_scanner::token(std::string& out, size_t width)
{
    out.clear();
    skip_space();
    const size_t start = pos_;
    while (pos_ < text_.size() && pos_ - start < width && !is_space((unsigned char)text_[pos_]))
        ++pos_;
    out.assign(text_, start, pos_ - start);
    return !out.empty();
}
