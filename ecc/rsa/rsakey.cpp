/*
 * Builds RSA keys and lets a private key prove itself during construction: a fixed number is
 * raised to e and then to d, and its return decides the state that the export and enciph_rsa
 * consult later. The constructors mark the secret numbers first, then copy the values, because the
 * block size and the self-tests read them. A key given as primes tries the Chinese-remainder path
 * and falls back to the plain one. Both text outputs share one writer, which turns a failed
 * replacement into a message and 0.
 */
#include "ecc/rsa/rsakey.h"
#include "core/files/replace_file.h"

#include "core/messages.h"
#include "core/translate.h"

#include <cstdio>
#include <string>

namespace {

// The modulus must exceed this number for a key to pass: with n = 3233 each power is below 3233,
// so 123456789 cannot come back and the state becomes 0.
const uint32_t test_number = 123456789u;

// t^e, then ^d, through the given power; 1 when t comes back.
template <typename power>
int round_trip_test_number(power raise)
{
    longnumber u, t;
    t.setint(test_number);
    u.setint(test_number);
    // Marked before the powers are taken, because the second one works with d.
    u.set_secret(true);
    raise(u, true);
    raise(u, false);
    return u.compare(t) == 0 ? 1 : 0;
}

// Writes a small text file (through a temporary: a failure leaves what was
// there); on any failure the message shown.
int write_text(const wxString& path, const std::string& text, const char* failure)
{
    if (replace_file(path, text) != replace_result::done) {
        newsbox(translated(failure));
        return 0;
    }
    return 1;
}

std::string decimal(const longnumber& v)
{
    wxString text;
    v.to_decimal(text);
    return std::string(text.mb_str());
}

} // namespace

rsakey::rsakey()
{
    id = translated("rsa_placeholder");
    name = translated("No_RSA_key_holder");
    make_secret();
}

rsakey::rsakey(const wxString& id_, const wxString& name_, uint32_t blosiz_, const longnumber& e_,
               const longnumber& n_)
{
    make_secret();
    id = id_;
    name = name_;
    blosiz = blosiz_;
    e.assign(e_, 0);
    n.assign(n_, 0);
    // There is no d to make the round trip with, so the numbers are taken untested.
    state = 1;
}

rsakey::rsakey(const wxString& id_, const wxString& name_, uint32_t blosiz_, const longnumber& e_,
               const longnumber& n_, const longnumber& d_)
{
    make_secret();
    id = id_;
    name = name_;
    e.assign(e_, 0);
    n.assign(n_, 0);
    d.assign(d_, 0);
    blosiz = blosiz_;
    if (blosiz == 0)
        blosiz = check_blosiz();
    // Runs last, as the test reads e, n and d.
    verify_plain();
}

rsakey::rsakey(const wxString& id_, const wxString& name_, uint32_t blosiz_, const longnumber& e_,
               const longnumber& p_, const longnumber& q_, const longnumber& d_)
{
    make_secret();
    id = id_;
    name = name_;
    e.assign(e_, 0);
    p.assign(p_, 0);
    q.assign(q_, 0);
    d.assign(d_, 0);
    // n starts as p and is multiplied by q; it has to exist before check_blosiz and the plain
    // self-test, which both read it.
    n.assign(p, 0);
    n.squeeze(q);
    n.setsize(1);
    blosiz = blosiz_;
    if (blosiz == 0)
        blosiz = check_blosiz();
    // State 3 lets raise_block work through p and q. If that round trip fails, the key may still
    // earn state 2 with n and d alone.
    if (selftest_crt())
        state = 3;
    else
        verify_plain();
}

rsakey::~rsakey() = default; // the secret numbers wipe themselves

void rsakey::make_secret()
{
    // The constructors call this before copying any value, so d, p and q are already marked when
    // the secrets arrive.
    d.set_secret(true);
    p.set_secret(true);
    q.set_secret(true);
}

void rsakey::verify_plain()
{
    state = selftest() ? 2 : 0;
}

int rsakey::assign(const rsakey& other)
{
    if (&other == this)
        return 1;
    id = other.id;
    name = other.name;
    blosiz = other.blosiz;
    state = other.state;
    e.assign(other.e, 0);
    n.assign(other.n, 0);
    p.assign(other.p, 0);
    q.assign(other.q, 0);
    d.assign(other.d, 0);
    return 1;
}

uint32_t rsakey::modulus_bytes() const
{
    // setsize changes the number it measures, so a const method has to measure a copy.
    longnumber copy(n);
    return copy.setsize(1);
}

uint32_t rsakey::check_blosiz()
{
    uint32_t m = modulus_bytes() - 1u; // n = 0 wraps to the 16-bit limit below
    if (m > 0xffffu)
        m = 0xffffu;
    // A constructor calling with blosiz 0 never gets here and just takes m. A 128-byte modulus
    // gives m = 127, so a blosiz of 200 would be cut to 127.
    if (blosiz > m) {
        newsbox(translated("blosiz was defective \n and had to be resized!"));
        blosiz = m;
    }
    return m;
}

int rsakey::selftest()
{
    return round_trip_test_number([this](longnumber& u, bool public_exp) {
        u.powmodul(public_exp ? e : d, n);
    });
}

int rsakey::selftest_crt()
{
    longnumber zero;
    // A zero prime is turned away as well, since the powers are reduced modulo p and q.
    if (p.compare(q) == 0 || p.compare(zero) == 0 || q.compare(zero) == 0)
        return 0; // the recombination needs two distinct primes
    return round_trip_test_number([this](longnumber& u, bool public_exp) {
        u.powmodul_chinrem(public_exp ? e : d, p, q);
    });
}

int rsakey::export_pub()
{
    // A public-only key in state 1 may be exported too; the text holds id, name, e and n, and none
    // of the secret numbers.
    if (state == 0) {
        newsbox(translated("Key not verfied, cannot export!"));
        return 0;
    }
    // The named buffers keep the converted text alive while the string is put together, and a null
    // pointer from a conversion is written as an empty text.
    const wxCharBuffer id8 = id.mb_str();
    const wxCharBuffer name8 = name.mb_str();
    const std::string text = std::string("id: ") + (id8.data() ? id8.data() : "") + "  Name: " +
                             (name8.data() ? name8.data() : "") + "  \n e: " + decimal(e) + "  n: " +
                             decimal(n) + " ";
    return write_text(id + translated(".r_exp"), text, "File could not be opened for writing 8-O ");
}

int write_rsg(const wxString& file_name, const longnumber& s)
{
    return write_text(file_name, "rsg: " + decimal(s), "sig_text \n not opened error");
}
