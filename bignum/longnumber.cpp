// longnumber storage: construction, copying, the buffer rules and the size.
#include "bignum/longnumber.h"
#include "bignum/limb_math.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// A request for 0 bytes becomes 1, so a successful call gives a usable buffer. The plain branch
// uses calloc because callers copy only the value's bytes and count on the rest being zero
// already.
unsigned char* allocate_digits(uint32_t n, bool secret)
{
    if (n == 0)
        n = 1;
    return static_cast<unsigned char*>(secret ? secure_alloc(n) : std::calloc(1, n));
}

// The size and the secret flag must be those the buffer was allocated with, since they pick the
// matching deallocator. A null pointer is accepted, which lets emptied numbers be released again.
void free_digits(unsigned char* p, uint32_t n, bool secret)
{
    if (!p)
        return;
    if (secret)
        secure_free(p, n);
    else
        std::free(p);
}

} // namespace

longnumber::longnumber(uint32_t cap)
{
    if (cap == 0)
        cap = 1;
    // A new number starts in plain mode; a copy of a secret one is switched over later by assign.
    digits = allocate_digits(cap, false);
    // On failure digits stays null and capacity 0, the same empty state that release leaves.
    if (!digits) {
        newsbox(translated("Error creating\n longnumber"));
        return;
    }
    capacity = cap;
}

longnumber::~longnumber()
{
    release();
}

// The buffer is freed before capacity is reset, because free_digits needs the old size. The secret
// flag is left as it was.
void longnumber::release()
{
    drop_lean();
    free_digits(digits, capacity, secret);
    digits = nullptr;
    capacity = 0;
    len = 0;
    top_bit = -1;
    size_valid = 1;
}

// Allocating source's capacity up front lets assign keep the buffer when the source is plain and
// its size is current.
longnumber::longnumber(const longnumber& other) : longnumber(other.capacity ? other.capacity : 1)
{
    assign(other, 1);
}

longnumber& longnumber::operator=(const longnumber& other)
{
    if (this != &other)
        assign(other, 1);
    return *this;
}

longnumber::longnumber(longnumber&& other) noexcept
    : digits(other.digits), capacity(other.capacity), len(other.len), top_bit(other.top_bit),
      size_valid(other.size_valid), lean(other.lean), lean_plus(other.lean_plus),
      lean_minus(other.lean_minus), secret(other.secret)
{
    // The source gives up its pointers, so its destructor frees nothing that now belongs to this
    // number.
    other.digits = nullptr;
    other.capacity = 0;
    other.len = 0;
    other.top_bit = -1;
    other.size_valid = 1;
    other.lean = 0;
    other.lean_plus = other.lean_minus = nullptr;
    other.secret = 0;
}

longnumber& longnumber::operator=(longnumber&& other) noexcept
{
    if (this != &other) {
        // Releasing first means the swaps hand the other object an empty state. The secret flag is
        // swapped along with the buffer because it decides how that buffer is freed.
        release();
        std::swap(digits, other.digits);
        std::swap(capacity, other.capacity);
        std::swap(len, other.len);
        std::swap(top_bit, other.top_bit);
        std::swap(size_valid, other.size_valid);
        std::swap(lean, other.lean);
        std::swap(lean_plus, other.lean_plus);
        std::swap(lean_minus, other.lean_minus);
        std::swap(secret, other.secret);
    }
    return *this;
}

// Leaves len and top_bit alone, so a caller that may cut into the value must call setsize(1)
// afterwards. The old buffer is freed only once the new one exists, so a failure changes nothing.
bool longnumber::reallocate(uint32_t new_capacity)
{
    if (new_capacity == 0)
        new_capacity = 1;
    unsigned char* fresh = allocate_digits(new_capacity, secret);
    if (!fresh)
        return false;
    if (digits)
        std::memcpy(fresh, digits, capacity < new_capacity ? capacity : new_capacity);
    free_digits(digits, capacity, secret);
    digits = fresh;
    capacity = new_capacity;
    return true;
}

void longnumber::set_secret(bool on)
{
    if (bool(secret) == on)
        return;
    const uint32_t cap = capacity ? capacity : 1;
    unsigned char* fresh = allocate_digits(cap, on);
    if (!fresh)
        return; // stays in its present mode; the value is untouched
    if (digits) {
        std::memcpy(fresh, digits, capacity);
        // The plain buffer may already hold what is about to become a secret.
        secure_wipe(digits, capacity);
    }
    // The flag still describes the old buffer here; it changes only after that buffer is gone.
    free_digits(digits, capacity, secret);
    digits = fresh;
    capacity = cap;
    secret = on ? 1 : 0;
}

bool longnumber::assign(const longnumber& source, int copy_lean)
{
    if (this == &source) {
        if (!copy_lean)
            drop_lean();
        return true;
    }
    // Secret mode is requested before the digits are copied. A plain source does not switch it off
    // again.
    if (source.secret && !secret)
        set_secret(true);
    const uint32_t n = lnum::sig_len(source);
    const uint32_t want = source.capacity ? source.capacity : 1;
    // With a source capacity of 32, a buffer of 32 to 40 bytes is kept, while 31 or 41 leads to a
    // new one.
    if (!digits || capacity < want || capacity > want + 8 || !source.size_valid) {
        unsigned char* fresh = allocate_digits(want, secret);
        if (!fresh) {
            newsbox(translated("resize error"));
            return false;
        }
        free_digits(digits, capacity, secret);
        digits = fresh;
        capacity = want;
    } else {
        // In a kept buffer the longer old value would show above the new one. With old 10 and n 6,
        // bytes 6 to 9 are zeroed.
        const uint32_t old = lnum::sig_len(*this);
        if (old > n)
            std::memset(digits + n, 0, old - n);
    }
    if (n)
        std::memcpy(digits, source.digits, n);
    len = n;
    top_bit = lnum::top_bit_of(digits, n);
    size_valid = 1;
    drop_lean();
    // The lists are duplicated because each number deletes its own. Both must exist or neither: if
    // one allocation fails, the other is dropped and the copy still succeeds without a lean form.
    if (copy_lean && source.lean && source.lean_plus && source.lean_minus) {
        lean_plus = new (std::nothrow) lean_list(*source.lean_plus);
        lean_minus = new (std::nothrow) lean_list(*source.lean_minus);
        if (lean_plus && lean_minus)
            lean = 1;
        else
            drop_lean();
    }
    return true;
}

int longnumber::clear()
{
    drop_lean();
    if (digits)
        secure_wipe(digits, capacity);
    len = 0;
    top_bit = -1;
    size_valid = 1;
    return 1;
}

int longnumber::fill(unsigned char byte)
{
    drop_lean();
    if (digits) {
        if (byte == 0)
            secure_wipe(digits, capacity);
        else
            std::memset(digits, byte, capacity);
    }
    setsize(1);
    return 1;
}

bool longnumber::resize(uint32_t new_capacity, int warn)
{
    if (new_capacity == 0) {
        newsbox(translated("warning: longnum of length 0 \ndoes not make sense!"));
        return false;
    }
    // Measured before reallocating, while the bytes about to be cut are still there. The warning
    // does not stop the cut.
    const uint32_t n = lnum::sig_len(*this);
    if (warn && new_capacity < n)
        newsbox(translated("warning: longnum truncated"));
    if (!reallocate(new_capacity)) {
        newsbox(translated("resize error"));
        return false;
    }
    // A cut can lower len by more than the bytes removed: 01 00 05 cut to two bytes leaves len 1.
    setsize(1);
    return true;
}

uint32_t longnumber::setsize(int force)
{
    if (force || !size_valid) {
        len = lnum::scan_len(digits, capacity);
        top_bit = lnum::top_bit_of(digits, len);
        size_valid = 1;
    }
    return len;
}

// Shrinks as well as grows: len 5 in a 40-byte buffer with extra 2 ends at 7 bytes. The new size
// is never below len, so the size found by setsize stays right after reallocate.
bool longnumber::makeroom(int extra)
{
    if (extra < 0 || extra > 255)
        return false;
    setsize(1);
    uint32_t want = len + uint32_t(extra);
    if (want == 0)
        want = 1; // a buffer is never empty
    if (want == capacity)
        return true;
    if (!reallocate(want)) {
        newsbox(translated("resize error"));
        return false;
    }
    return true;
}

int longnumber::setint(uint32_t value)
{
    const uint32_t old = lnum::sig_len(*this);
    if (capacity < 4 && !reallocate(4)) {
        newsbox(translated("resize error"));
        return 0;
    }
    // Clears the old value before the four new bytes go in. The buffer can only have grown since
    // old was measured, so the range fits.
    if (old)
        std::memset(digits, 0, old);
    drop_lean();
    for (int i = 0; i < 4; ++i)
        digits[i] = static_cast<unsigned char>(value >> (8 * i));
    // Four bytes are enough to scan, as those above are zero. For 0x0102 the digits are 02 01 00
    // 00, giving len 2 and top_bit 8.
    len = lnum::scan_len(digits, 4);
    top_bit = lnum::top_bit_of(digits, len);
    size_valid = 1;
    return 1;
}

bool longnumber::from_bytes(const unsigned char* bytes, int length)
{
    if (length < 0 || (length > 0 && !bytes))
        return false;
    const uint32_t n = uint32_t(length);
    unsigned char* fresh = allocate_digits(n ? n : 1, secret);
    if (!fresh) {
        newsbox(translated("resize error"));
        return false;
    }
    // Copied before the old buffer is freed, so bytes may point into this number's own digits.
    if (n)
        std::memcpy(fresh, bytes, n);
    drop_lean();
    free_digits(digits, capacity, secret);
    digits = fresh;
    capacity = n ? n : 1;
    setsize(1);
    return true;
}

int longnumber::compare(const longnumber& other) const
{
    const uint32_t a = lnum::sig_len(*this);
    const uint32_t b = lnum::sig_len(other);
    // Significant lengths have no zero byte on top, so the longer number is larger: 0x0100 beats
    // 0xff. Capacity plays no part.
    if (a != b)
        return a < b ? -1 : 1;
    return lnum::compare_bytes(digits, other.digits, a);
}

// The lean form describes one particular value, so methods that change the value call this.
// Nulling the pointers makes repeated calls harmless.
int longnumber::drop_lean()
{
    delete lean_plus;
    delete lean_minus;
    lean_plus = lean_minus = nullptr;
    lean = 0;
    return 1;
}
