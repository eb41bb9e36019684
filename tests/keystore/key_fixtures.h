#pragma once
// Records and domains the key-store tests build their lists from.
#include "ecc/current.h"
#include "keystore/list_records.h"
#include "tests/support/test_util.h"

#include <string>
#include <vector>

// A number as the lists store it: hex, normalised.
inline std::string hex(longnumber v)
{
    wxString out;
    v.setsize(1);
    v.to_hex(out, 0);
    return std::string(out.utf8_str());
}

// A usable public point of the domain: 2 G (the base point itself is refused
// as a public key, its scalar 1 being known to everyone).
inline ellpoint key_point(const ellipdomain& dom)
{
    ellpoint p(dom.d0);
    longnumber two(8);
    two.setint(2);
    two.setsize(1);
    ellpoint::kmult(p, two, dom, 0);
    return p;
}

// A record of that point (y moved one off the curve on request).
inline std::string pub_record(const std::string& id, const std::string& name, const ellipdomain& dom,
                              bool off_curve = false)
{
    const ellpoint p = key_point(dom);
    longnumber y(p.y);
    if (off_curve)
        y.increment();
    return public_record_canonical(id, name, std::string(dom.name.utf8_str()), hex(p.x), hex(y));
}

// Points no public key may be, each with what it stands for: the base point
// (scalar 1), the point at infinity as the files can spell it (0, 0), a
// point off the curve, and a usable point with a coordinate not reduced mod p.
struct bad_point {
    const char* what;
    std::string x, y;
};
inline std::vector<bad_point> bad_public_points(const ellipdomain& dom)
{
    const ellpoint p = key_point(dom);
    longnumber y_off(p.y);
    y_off.increment();
    const std::string m = hex(dom.modul);
    return {{"base point", hex(dom.d0.x), hex(dom.d0.y)},
            {"infinity", "0", "0"},
            {"off the curve", hex(p.x), hex(y_off)},
            {"x not reduced", hex_sum(hex(p.x), m), hex(p.y)},
            {"y not reduced", hex(p.x), hex_sum(hex(p.y), m)}};
}

// A second domain in domain_list for the test's length.
struct other_domain {
    ellipdomain dom;
    other_domain()
    {
        dom.set_velmor_768_1();
        domain_list.add(&dom, false);
    }
    ~other_domain() { domain_list.remove_by_name(dom.name); }
};
