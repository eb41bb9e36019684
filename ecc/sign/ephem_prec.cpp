#include "ecc/sign/ephem_prec.h"

#include <cstdio>

#include "core/translate.h"
#include "ecc/curve/ecc_random.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/jacpoint.h"

namespace {

// The precalculation runs on a worker thread: its texts go to standard output only.
void print_line(const char* text)
{
    // The converted bytes live inside the string: keep the string alive.
    const wxString message = translated(text);
    const wxScopedCharBuffer utf8 = message.utf8_str();
    std::fwrite(utf8.data(), 1, utf8.length(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

ephem_prec::ephem_prec() : k(8), kinv(8), rx(8)
{
    k.set_secret();
    kinv.set_secret();
}

ephem_prec::~ephem_prec()
{
    k.fill(13);
    kinv.fill(13);
}

int ephem_prec::assign(const ephem_prec& other)
{
    ready = other.ready.load();
    empty = other.empty.load();
    busy = other.busy.load();
    k.assign(other.k, 0);
    kinv.assign(other.kinv, 0);
    k.set_secret();
    kinv.set_secret();
    if (&other != this) {
        rx.assign(other.rx, 0);
        domname = other.domname;
        made_on.assign(other.made_on);
    }
    return 1;
}

namespace {

bool same_parameters(const ellipdomain& a, const ellipdomain& b)
{
    return a.modul.compare(b.modul) == 0 && a.coeff_a.compare(b.coeff_a) == 0 &&
           a.coeff_b.compare(b.coeff_b) == 0 && a.q_modul.compare(b.q_modul) == 0 &&
           a.d0.neutral == b.d0.neutral && a.d0.x.compare(b.d0.x) == 0 &&
           a.d0.y.compare(b.d0.y) == 0;
}

} // namespace

bool ephem_prec::claim(const ellipdomain& domain)
{
    if (ready.load() != 1)
        return false;
    unsigned char unspent = 0;
    if (!empty.compare_exchange_strong(unspent, 1))
        return false;
    if (domname == domain.name && same_parameters(made_on, domain))
        return true;
    empty = 0; // another domain's key: left for that domain
    return false;
}

void ephem_prec::reset()
{
    k.clear();
    kinv.clear();
    ready = 0;
    domname = translated("empty");
    empty = 1;
}

bool draw_ephemeral_key(longnumber& k, const longnumber& q)
{
    if (random_scalar(k, q) == 1)
        return true;
    k.clear();
    return false;
}

bool precalc_ephem(ephem_prec& record, ellipdomain& domain, bool threaded)
{
    record.domname = domain.name;
    record.busy = 1;
    // Whatever the record held is not used again, even when this run fails:
    // a key that signed twice gives the private scalar away.
    record.ready = 0;
    record.empty = 1;
    if (!draw_ephemeral_key(record.k, domain.q_modul)) {
        print_line("alert, strange ephemeral key, aborting!");
        return false;
    }
    if (!scalar_inverse(record.kinv, record.k, domain)) {
        print_line("Warning: could not determine inv of ephemeral key.");
        record.ready = 0;
        record.empty = 1;
        record.busy = 0;
        return false;
    }
    record.k.set_secret();
    record.kinv.set_secret();

    // x(k G) on the multiplication whose steps do not depend on k.
    ellpoint r_point(domain.d0);
    {
        longnumber kk(record.k);
        kk.set_secret();
        ellpoint::kmult(r_point, kk, domain, threaded ? 1 : 0);
    }
    record.rx.assign(r_point.x, 0);
    record.domname = domain.name;
    record.made_on.assign(domain);
    record.empty = 0;
    record.busy = 0;
    record.ready = 1; // last: a poller that sees it reads a complete record
    return true;
}
