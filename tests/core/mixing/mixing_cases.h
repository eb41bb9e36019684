#pragma once
// The mixing family as its callers use it: every transform with each
// parameter set that the rest of the system passes, as an in-place function
// over a block of n bytes. Shared by the golden and the diffusion tests.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

// Deterministic test bytes (xorshift32 from the seed); frozen with the goldens.
bytes pattern(size_t n, uint32_t seed);

std::string to_hex(const bytes& b);
std::string sha256_hex(const bytes& b);

struct mixing_case {
    std::string name;
    std::function<bool(unsigned char* block, int n)> run;
    int min_len = 2;
    bool even_only = false;     // dofeistel: odd lengths are cut
    bool full_diffusion = true; // false where the output keeps bytes that the data never reach
};

const std::vector<mixing_case>& mixing_cases();

// Cases of other shapes (lengths that differ between source and result,
// capped salts, decipher direction ...), each computing its output bytes.
struct shaped_case {
    std::string name;
    std::function<bool(bytes& out)> run;
};

const std::vector<shaped_case>& shaped_cases();

struct step_forms;

// Every form of the inner steps these tests can run here: the narrow one,
// the native vector forms this processor has, and both forms built against
// SIMDE (which run anywhere). Each named by where it comes from.
struct named_form {
    std::string name;
    const step_forms* form;
};
const std::vector<named_form>& every_step_form();
inline void PrintTo(const named_form& f, std::ostream* os)
{
    *os << f.name;
}

// Runs the transforms with a given form while it lives; the widest form after.
class step_form_scope {
public:
    explicit step_form_scope(const step_forms* form);
    ~step_form_scope();
    step_form_scope(const step_form_scope&) = delete;
    step_form_scope& operator=(const step_form_scope&) = delete;
};
