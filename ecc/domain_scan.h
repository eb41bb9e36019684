#pragma once
// Formatted reading of the domain files from their bytes in memory: white
// space, exact keywords and width-bounded tokens, as the stdio scanf
// directives " ", "KEYWORD:" and " %Ns" read them, but with the width always
// enforced so that no token can outgrow its buffer.
#include <cstddef>
#include <cstring>
#include <string>

class domain_scanner {
public:
    // text must outlive the scanner.
    explicit domain_scanner(const std::string& text) : text_(text) {}

    // Skips any amount of white space (none included).
    void skip_space();
    // Matches the characters of text exactly; the first character that does
    // not match is left unread. False also at the end of the text.
    bool literal(const char* text);
    // Skips white space, then reads 1 to width non-white-space characters.
    // False at the end of the text.
    bool token(std::string& out, size_t width);
    // True when the unread text begins with text; nothing is read.
    bool ahead(const char* text) const
    {
        const size_t n = std::strlen(text);
        return text_.size() - pos_ >= n && text_.compare(pos_, n, text) == 0;
    }
    bool at_end() const { return pos_ >= text_.size(); }
    // True when the white space ahead holds a line end; nothing is read.
    bool line_end_ahead() const
    {
        for (size_t i = pos_; i < text_.size() && is_space((unsigned char)text_[i]); ++i)
            if (text_[i] == '\n')
                return true;
        return false;
    }

    static bool is_space(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
};
