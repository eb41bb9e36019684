#pragma once
// Reading the first-level header at the start of an appended cipher's plain
// stream: 30 bytes skipped whatever they hold, then, scanned as " fnam: %400s ",
// any whitespace, "fnam:", any whitespace and a name token of at most 400
// bytes (the stored file name in UTF-8). The bytes arrive in pieces as they
// are deciphered.
#include <cstddef>
#include <string>

class first_level_scanner {
public:
    static constexpr size_t skipped = 30;
    static constexpr size_t token_limit = 400;

    void feed(const unsigned char* bytes, size_t n);
    // True when a token was read (up to the data fed so far).
    bool found() const { return state_ == state::done || (state_ == state::token && !token_.empty()); }
    const std::string& token() const { return token_; }
    // Wipes what was read (the name is the user's).
    void clear();

private:
    enum class state { skip, blank1, literal, blank2, token, done, failed };
    state state_ = state::skip;
    size_t count_ = 0;
    std::string token_;
};
