#pragma once
// Records and domains the key-store tests build their lists from.
#include "ecc/current.h"
#include "keystore/list_records.h"

#include <string>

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
