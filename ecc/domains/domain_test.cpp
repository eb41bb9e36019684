#include "ecc/domains/domain_test.h"
#include "ecc/curve/fast_field.h"

#include "core/messages.h"
#include "core/progress.h"
#include "core/translate.h"

namespace {

void say(const char* text, int seconds)
{
    throwmsg(translated(text), seconds);
}

bool is_one(const longnumber& value)
{
    longnumber one;
    one.setint(1);
    return value.compare(one) == 0;
}

// The MOV steps s := s^i mod q, i = 1 .. steps; the first i with s = 1, or 0.
// The generic form: one modular power per step.
class mov_steps_generic {
public:
    mov_steps_generic(const longnumber& p, const longnumber& q) : q_(q) { s_.assign(p, 0); }
    bool step(int i)
    {
        e_.setint((uint32_t)i);
        s_.powmodul(e_, q_);
        return is_one(s_);
    }

private:
    const longnumber& q_;
    longnumber s_, e_;
};

// The same residues in Montgomery form on N limbs (q odd, at most N limbs):
// the modulus is set up once instead of in every power.
template <int N>
class mov_steps_fast {
public:
    mov_steps_fast(const longnumber& p, const longnumber& q)
    {
        ecc_fast::u64 limbs[N];
        load(q, limbs);
        f_.setup(limbs);
        longnumber base;
        base.assign(p, 0);
        base.reduce(q);
        load(base, limbs);
        f_.to_mont(s_, limbs);
    }
    bool step(int i)
    {
        ecc_fast::u64 base[N];
        f_.copy(base, s_);
        int top = 31;
        while (!((i >> top) & 1))
            --top;
        for (int b = top - 1; b >= 0; --b) {
            f_.sqr(s_, s_);
            if ((i >> b) & 1)
                f_.mul(s_, s_, base);
        }
        return f_.equal(s_, f_.one);
    }

private:
    static void load(const longnumber& v, ecc_fast::u64* limbs)
    {
        f_type::clear(limbs);
        for (uint32_t j = 0; j < v.capacity && j < 8u * N; ++j)
            limbs[j / 8] |= (ecc_fast::u64)v.digits[j] << (8 * (j % 8));
    }
    using f_type = ecc_fast::field<N>;
    f_type f_;
    ecc_fast::u64 s_[N];
};

template <typename steps>
int first_unit_step(steps& s, progress_box& progress)
{
    for (int i = 1; i <= mov_test_steps; ++i) {
        if (s.step(i))
            return i;
        if (i % mov_test_update_every == 0)
            progress.update(i / mov_test_update_every);
    }
    return 0;
}

template <int N>
int first_unit_fast(const longnumber& p, const longnumber& q, progress_box& progress)
{
    mov_steps_fast<N> s(p, q);
    return first_unit_step(s, progress);
}

int first_unit(const longnumber& p, const longnumber& q_in, progress_box& progress)
{
    longnumber q(q_in);
    const uint32_t bytes = q.setsize(1);
    longnumber two;
    two.setint(2);
    // The 256-bit field has a product written out in registers: six times
    // the generic power there; for larger q the generic power is as fast.
    if (q.testbit(0) && q.compare(two) > 0 && bytes <= 32)
        return first_unit_fast<4>(p, q, progress);
    mov_steps_generic s(p, q);
    return first_unit_step(s, progress);
}

} // namespace

int domain_test(const ellipdomain& original)
{
    // The checks reduce coordinates in place; the caller's domain stays as it was.
    ellipdomain domain;
    domain.assign(original);
    ellpoint base;
    base.assign(domain.d0);
    if (!base.on_curve(domain)) {
        say("Aborting: d0 is not even in ellipse.", 5);
        return 0;
    }
    say("Found: \nCurrent d0 is in ellipse.", 2);
    if (!domain.modul.isprime(7)) {
        say("Aborting: \nMod-parameter p is not prime.", 5);
        return 0;
    }
    say("Found:\nMod-Parameter p is prime!", 2);
    if (!domain.q_modul.isprime(7)) {
        say("Unsafe: \nClaimed group order q is not prime.", 5);
        return 0;
    }
    say("Found:\nClaimed group order q is prime!", 2);

    const longnumber& p = domain.modul;
    longnumber a(domain.coeff_a), four, cubic, square, twenty_seven;
    four.setint(4);
    twenty_seven.setint(27);
    a.reduce(p); // values read from a file need not be below p
    cubic.assign(a, 0);
    cubic.multmodul_s(a, p);
    cubic.multmodul_s(a, p);
    cubic.multmodul_s(four, p);
    longnumber b(domain.coeff_b);
    b.reduce(p);
    square.assign(b, 0);
    square.multmodul_s(b, p);
    square.multmodul_s(twenty_seven, p);
    cubic.addmodul(square, p, 1);
    longnumber zero;
    if (cubic.compare(zero) == 0) {
        newsbox(translated("INSECURE: \nCurve is singular!!\nplease discard."));
        return 0;
    }
    say("Confirmed:\nCurve is not singular!(->good)", 2);
    if (domain.modul.lean)
        say("modulus p is lean!\n(can make calculations somewhat faster)", 3);
    if (domain.a_minus3)
        say("parameter a is -3\n(can make calculations somewhat faster)", 3);

    // (q - 1)G + G + G: the first addition meets -G, the second gives G back
    // exactly when q is the order of G. The neutral point holds (0, 0), so a
    // neutral sum must not pass for a base point (0, 0) of order 2, nor a
    // neutral base point for a generator.
    ellpoint sum;
    sum.assign(domain.d0);
    longnumber k(domain.q_modul);
    k.decrement();
    ellpoint::kmult_thr(sum, k, domain);
    ellpoint g1, g2;
    g1.assign(domain.d0);
    g2.assign(domain.d0);
    sum.add(g1, domain);
    sum.add(g2, domain);
    ellpoint g;
    g.assign(domain.d0);
    if (sum.neutral || g.neutral || !sum.equal(g, domain.modul)) {
        say("Unsafe: \nunsound arithmetics\nq presumably is not true prime group order.", 5);
        return 0;
    }
    say("Found:\nSound arithmetics!\nq is indeed group order.", 2);
    return 1;
}

int mov_test(const ellipdomain& domain)
{
    progress_box progress(translated("MOV condition test"),
                          translated("50 000 checks for MOV condition\nstandard demands only 10 000 ;-)"),
                          100);
    const int found = first_unit(domain.modul, domain.q_modul, progress);
    if (found) {
        newsbox(translated("Insecure domain found at: ") + wxString::Format("%d", found));
        return 0;
    }
    throwmsg(translated("test completed\nDomain is reasonably safe\ntowards\nMenezes Okamoto Vanstone "
                        "attack."),
             30);
    return 1;
}

int get_point(ellpoint& point, const ellipdomain& original)
{
    ellipdomain domain;
    domain.assign(original);
    ellpoint probe;
    probe.assign(point);
    if (probe.on_curve(domain))
        return 1;
    if (!domain.modul.is_3mod4()) {
        say("module is not 3 mod4", 3);
        return 0;
    }
    ellpoint work;
    work.assign(point);
    if (!work.solve_y(domain, 1)) {
        int tries = 0;
        bool found = false;
        while (!found && tries < 1000) {
            work.x.makeroom(2);
            work.x.increment();
            ++tries;
            if (tries % 10 == 0)
                throwmsg(wxString::Format(translated("Not yet successful after %i attempts"), tries), 1);
            found = work.solve_y(domain, 1) != 0;
        }
        if (!found) {
            newsbox(translated("Found nothing after many attempts"));
            return 0;
        }
        throwmsg(wxString::Format(translated("Successful after %i attempts"), tries), 1);
        wxString x_hex, y_hex;
        work.x.to_hex(x_hex, 0);
        work.y.to_hex(y_hex, 0);
        newsbox(translated("Found primitive point:\nDox: ") + x_hex + translated("\nDoy: ") + y_hex);
    }
    if (!work.on_curve(domain)) {
        newsbox(translated("something wrong here in get point!?!"));
        return 0;
    }
    point.assign(work);
    return 1;
}
