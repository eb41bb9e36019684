/*
 * A byte-driven state machine that picks a name token out of a stream arriving in pieces of any
 * length. Position lives in state_, count_ and token_ between calls, so a split may fall inside
 * the skipped bytes, the literal or the token. Once done or failed, further bytes are ignored
 * until clear resets it.
 */
#include "filecipher/formats/first_level_header.h"

namespace {
// What scanf takes for whitespace.
bool blank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
const char literal[] = "fnam:";
} // namespace

void first_level_scanner::feed(const unsigned char* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = bytes[i];
        switch (state_) {
        case state::skip:
            if (++count_ == skipped) {
                state_ = state::blank1;
                // count_ has two uses: bytes skipped so far, then the index into literal, so it
                // must restart at 0 here.
                count_ = 0;
            }
            break;
        case state::blank1:
            if (blank(c))
                break;
            // The byte that ends the whitespace is already the first of the literal, so it is
            // compared at once.
            state_ = state::literal;
            // fall through
        case state::literal:
            if (c != static_cast<unsigned char>(literal[count_])) {
                state_ = state::failed;
                return;
            }
            if (++count_ == sizeof literal - 1)
                state_ = state::blank2;
            break;
        case state::blank2:
            if (blank(c))
                break;
            state_ = state::token;
            // fall through
        case state::token:
            if (blank(c)) {
                state_ = state::done;
                return;
            }
            token_.push_back(static_cast<char>(c));
            if (token_.size() == token_limit) {
                state_ = state::done;
                return;
            }
            break;
        case state::done:
        case state::failed:
            return;
        }
    }
}

void first_level_scanner::clear()
{
    for (char& c : token_)
        c = 0;
    token_.clear();
    state_ = state::skip;
    count_ = 0;
}
