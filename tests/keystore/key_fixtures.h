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

// A point on the domain's curve: its base point (y moved one off it on request).
inline std::string pub_record(const std::string& id, const std::string& name, const ellipdomain& dom,
                              bool off_curve = false)
{
    longnumber y(dom.d0.y);
    if (off_curve)
        y.increment();
    return public_record_canonical(id, name, std::string(dom.name.utf8_str()), hex(dom.d0.x), hex(y));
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
