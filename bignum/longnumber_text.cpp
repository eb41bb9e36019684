// longnumber text forms: hexadecimal, decimal and byte strings.
#include "bignum/limb_math.h"
#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"

#include <string>
#include <vector>

using namespace lnum;

namespace {

// Returns 0 to 15 for a digit of either case and -1 for anything else; from_hex relies on the
// negative value to skip a character.
int hex_value(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    if (v >= '0' && v <= '9')
        return int(v - '0');
    if (v >= 'a' && v <= 'f')
        return int(v - 'a' + 10);
    if (v >= 'A' && v <= 'F')
        return int(v - 'A' + 10);
    return -1;
}

// Byte strings that may hold key material are wiped when done.
struct wiped_bytes {
    std::vector<unsigned char> bytes;
    // Wipes only the buffer held at the end. A vector that grew would leave unwiped copies behind,
    // so users reserve or assign the full size before filling it.
    ~wiped_bytes()
    {
        if (!bytes.empty())
            secure_wipe(bytes.data(), bytes.size());
    }
};

} // namespace

// Characters that are not hex digits are skipped, so "12 34" reads as 1234. The number is built in
// a staged object and moved in last, so a failure leaves this number as it was.
bool longnumber::from_hex(const wxString& text)
{
    if (text.empty()) {
        newsbox(translated("empty string"));
        return false;
    }
    wiped_bytes nibbles;
    nibbles.bytes.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const int v = hex_value(*it);
        if (v >= 0)
            nibbles.bytes.push_back(static_cast<unsigned char>(v));
    }
    if (nibbles.bytes.empty()) {
        newsbox(translated("no hex in string"));
        return false;
    }
    const size_t count = nibbles.bytes.size();
    const size_t n = (count + 1) / 2;
    // The limit keeps n within uint32_t and leaves room for the sig + 4 below without wrapping.
    if (n > 0xffffff00u) {
        newsbox(translated("resize error"));
        return false;
    }
    wiped_bytes value;
    value.bytes.assign(n, 0);
    // The last digit is the least significant nibble.
    for (size_t i = 0; i < count; ++i) {
        // For "1a2", count is 3 and n is 2: the 1 lands in the low half of byte 1, the a in the
        // high half of byte 0 and the 2 in its low half, giving bytes a2 01.
        const size_t from_low = count - 1 - i;
        value.bytes[from_low / 2] |= static_cast<unsigned char>(nibbles.bytes[i] << (4 * (from_low % 2)));
    }
    const uint32_t sig = scan_len(value.bytes.data(), uint32_t(n));
    longnumber staged(sig + 4);
    if (secret)
        staged.set_secret();
    if (!staged.digits)
        return false;
    if (sig)
        std::memcpy(staged.digits, value.bytes.data(), sig);
    staged.setsize(1);
    *this = std::move(staged);
    return true;
}

bool longnumber::to_hex(wxString& out, int least_first)
{
    setsize(1);
    // Two digits per byte make at most 32766 characters.
    if (len > 16383) {
        newsbox(translated("number too large\nfor wxString"));
        return false;
    }
    if (len == 0) {
        out = "0";
        return true;
    }
    static const char digit[] = "0123456789abcdef";
    std::string s(size_t(len) * 2, '0');
    for (uint32_t k = 0; k < len; ++k) {
        // least_first reverses the bytes, not the nibbles: bytes a2 01 give "01a2" normally and
        // "a201" with it set. A leading zero nibble is kept.
        const unsigned char b = least_first ? digits[k] : digits[len - 1 - k];
        s[2 * k] = digit[b >> 4];
        s[2 * k + 1] = digit[b & 15];
    }
    out = wxString::FromAscii(s.c_str());
    if (secret)
        secure_wipe(&s[0], s.size());
    return true;
}

int longnumber::to_decimal(wxString& out) const
{
    limbs a;
    size_t n = norm(a.data(), load(*this, a));
    if (!a.ok())
        return 0;
    if (n == 0) {
        out = "0";
        return 1;
    }
    // Peel off 19 decimal digits at a time.
    const u64 chunk = 10000000000000000000ULL;
    std::string s;
    while (n) {
        u64 rem = 0;
        // Long division from the top limb down. rem stays below chunk, so each quotient fits in 64
        // bits.
        for (size_t i = n; i-- > 0;) {
            const u128 cur = (u128(rem) << 64) | a[i];
            a[i] = u64(cur / chunk);
            rem = u64(cur % chunk);
        }
        n = norm(a.data(), n);
        // Digits come out lowest first. While limbs remain, all 19 are written, zeros included;
        // only the top chunk stops early. 10^19 + 5 gives 5 and 18 zeros, then 1.
        for (int k = 0; k < 19; ++k) {
            s.push_back(char('0' + rem % 10));
            rem /= 10;
            if (n == 0 && rem == 0)
                break;
        }
    }
    while (s.size() > 1 && s.back() == '0')
        s.pop_back();
    out = wxString::FromAscii(std::string(s.rbegin(), s.rend()).c_str());
    return 1;
}

int longnumber::from_text(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // Up to the first zero byte, as a C string would end.
    const size_t n = utf8.data() ? std::strlen(utf8.data()) : 0;
    // Empty text clears the number and reports failure, whereas from_chars clears it and reports
    // success.
    if (n == 0 || n > 0xffffff00u) {
        clear();
        return 0;
    }
    const bool ok = from_bytes(reinterpret_cast<const unsigned char*>(utf8.data()), int(n));
    if (secret)
        secure_wipe(const_cast<char*>(utf8.data()), n);
    return ok ? 1 : 0;
}

int longnumber::to_text(wxString& out, int show)
{
    if (!makeroom(4))
        return 0;
    uint32_t n = 0;
    // Text ends at the first zero byte, so bytes 41 00 42 show as "A"; capacity bounds the scan
    // when there is none.
    while (n < capacity && digits[n])
        ++n;
    const std::string bytes(reinterpret_cast<const char*>(digits), n);
    wxString text(bytes.c_str(), wxConvLibc);
    if (text.empty() && n)
        text = wxString(bytes.c_str(), wxConvISO8859_1); // not valid in the locale: show bytes
    if (show)
        newsbox(text);
    out = text;
    return 1;
}

// Stores one byte per character, where from_text stores UTF-8, and keeps zero characters instead
// of stopping at them.
int longnumber::from_chars(const wxString& text)
{
    wiped_bytes bytes;
    bytes.bytes.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar::value_type c = (*it).GetValue();
        if (c < 128) {
            bytes.bytes.push_back(static_cast<unsigned char>(c));
            continue;
        }
        const wchar_t wide[2] = {wchar_t(c), 0};
        char narrow[16];
        const size_t k = wxConvLibc.FromWChar(narrow, sizeof narrow, wide, 1);
        // A character that fails to convert or needs several bytes in the locale becomes 63, a
        // question mark, which keeps the byte count equal to the character count.
        bytes.bytes.push_back(k == 1 ? static_cast<unsigned char>(narrow[0]) : 63);
    }
    if (bytes.bytes.empty()) {
        clear();
        return 1;
    }
    return from_bytes(bytes.bytes.data(), int(bytes.bytes.size())) ? 1 : 0;
}
