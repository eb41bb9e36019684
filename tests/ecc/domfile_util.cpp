#include "tests/ecc/domfile_util.h"

#include <cctype>

wxString wx(const std::string& s)
{
    return wxString::FromUTF8(s.data(), s.size());
}

bool same_domain(const ellipdomain& a, const ellipdomain& b)
{
    return a.name == b.name && a.modul.compare(b.modul) == 0 && a.coeff_a.compare(b.coeff_a) == 0 &&
           a.coeff_b.compare(b.coeff_b) == 0 && a.q_modul.compare(b.q_modul) == 0 &&
           a.d0.x.compare(b.d0.x) == 0 && a.d0.y.compare(b.d0.y) == 0 && a.d0.neutral == b.d0.neutral;
}

std::string case_name(const char* what)
{
    std::string n = what;
    for (char& c : n)
        if (!isalnum((unsigned char)c))
            c = '_';
    return n;
}

ellipdomain toy_10007()
{
    ellipdomain d;
    d.name = wxT("toy_10007");
    d.modul.setint(10007);
    d.coeff_a.setint(4896);
    d.coeff_b.setint(354);
    d.q_modul.setint(10067);
    d.d0.x.setint(2);
    d.d0.y.setint(332);
    d.d0.neutral = 0;
    d.a_minus3 = 0;
    return d;
}
