/*
 * Builds RSA keys, tests the private ones and writes the public key or a signature as text. A
 * private key's state comes from encrypting a fixed number with e and recovering it with d, by way
 * of the primes when they are given and of n otherwise. The secret numbers are marked before they
 * are filled, and the modulus is in place before the block size and the tests use it. The writers
 * open their target directly, gather the result of each write and of the close, and delete the
 * file if one failed.
 */
#include "ecc/rsakey.h"

#include "core/messages.h"
#include "core/translate.h"

#include <cstdio>
#include <vector>

namespace {

// Both self-tests compare against the number itself, not its remainder, so a modulus of 123456789
// or less always fails.
const uint32_t test_number = 123456789u;

bool equal_value(longnumber& a, uint32_t v)
{
    longnumber t;
    t.setint(v);
    return a.compare(t) == 0;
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
    // Only 0 asks for the largest size; any other value is stored as given, without the check.
    if (blosiz == 0)
        blosiz = check_blosiz();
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
    // The product is built in place from a copy of p, and setsize then trims it to its significant
    // bytes.
    n.assign(p, 0);
    n.squeeze(q);
    n.setsize(1);
    blosiz = blosiz_;
    if (blosiz == 0)
        blosiz = check_blosiz();
    // The faster form is tried first; verify_plain then sets 2 or 0, so the state is settled on
    // either branch.
    if (selftest_crt())
        state = 3;
    else
        verify_plain();
}

rsakey::~rsakey() = default; // the secret numbers wipe themselves

void rsakey::make_secret()
{
    d.set_secret(true);
    p.set_secret(true);
    q.set_secret(true);
}

void rsakey::verify_plain()
{
    // Overwrites whatever state was there, so a failed test leaves the key refused by export_pub.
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
    // Measured on a copy, because setsize would alter n.
    longnumber copy(n);
    return copy.setsize(1);
}

uint32_t rsakey::check_blosiz()
{
    uint32_t m = modulus_bytes() - 1u; // n = 0 wraps to the 16-bit limit below
    // Caps the wrapped value as well as real sizes: n = 0 gives 4294967295, which becomes 65535.
    if (m > 0xffffu)
        m = 0xffffu;
    if (blosiz > m) {
        newsbox(translated("blosiz was defective \n and had to be resized!"));
        blosiz = m;
    }
    return m;
}

int rsakey::selftest()
{
    longnumber u;
    u.setint(test_number);
    u.powmodul(e, n);
    // u holds the public power; the copy that meets d is marked secret before the private step, so
    // the recovered value and its working number are treated like the key.
    longnumber w(u);
    w.set_secret(true);
    w.powmodul(d, n);
    return equal_value(w, test_number) ? 1 : 0;
}

int rsakey::selftest_crt()
{
    if (p.compare(q) == 0)
        return 0; // the recombination needs two distinct primes
    longnumber zero;
    // Zero primes are rejected before any power is taken modulo p or q.
    if (p.compare(zero) == 0 || q.compare(zero) == 0)
        return 0;
    longnumber u;
    u.setint(test_number);
    u.powmodul_chinrem(e, p, q);
    longnumber w(u);
    w.set_secret(true);
    // Passes only if d undoes e modulo both primes, the condition for using the recombined form
    // later.
    w.powmodul_chinrem(d, p, q);
    return equal_value(w, test_number) ? 1 : 0;
}

int rsakey::export_pub()
{
    if (state == 0) {
        newsbox(translated("Key not verfied, cannot export!"));
        return 0;
    }
    const wxString path = id + translated(".r_exp");
    FILE* f = std::fopen(path.fn_str(), "w");
    if (!f) {
        newsbox(translated("File could not be opened for writing 8-O "));
        return 0;
    }
    wxString e_text, n_text;
    // The conversion runs on copies, leaving the key's own numbers alone.
    longnumber e_copy(e), n_copy(n);
    e_copy.to_decimal(e_text);
    n_copy.to_decimal(n_text);
    const wxCharBuffer id8 = id.mb_str();
    const wxCharBuffer name8 = name.mb_str();
    // fprintf reports an error as a negative count; ok carries it along, and the second write is
    // skipped once the first has failed.
    bool ok = std::fprintf(f, "id: %s  Name: %s  \n", id8.data() ? id8.data() : "",
                           name8.data() ? name8.data() : "") >= 0;
    ok = ok && std::fprintf(f, " e: %s  n: %s ", (const char*)e_text.mb_str(),
                            (const char*)n_text.mb_str()) >= 0;
    // fclose stands on the left of && so that the file is closed even after a failed write. Its
    // own result counts too, because buffered text may reach the disk only now.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        // A partly written key could be taken for a whole one, so the file is removed.
        std::remove(path.fn_str());
        newsbox(translated("File could not be opened for writing 8-O "));
        return 0;
    }
    return 1;
}

int write_rsg(const wxString& file_name, const longnumber& s)
{
    FILE* f = std::fopen(file_name.fn_str(), "w");
    if (!f) {
        newsbox(translated("sig_text \n not opened error"));
        return 0;
    }
    wxString text;
    // s is const for the caller, so a copy is converted.
    longnumber copy(s);
    copy.to_decimal(text);
    bool ok = std::fprintf(f, "rsg: %s", (const char*)text.mb_str()) >= 0;
    // Same order as in export_pub: close first, then combine, so that the handle is released on
    // both outcomes.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::remove(file_name.fn_str());
        newsbox(translated("sig_text \n not opened error"));
        return 0;
    }
    return 1;
}
