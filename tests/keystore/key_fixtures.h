#pragma once
// Records and domains the key-store tests build their lists from.
#include "ecc/globals.h"
#include "keystore/lists/list_records.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/test_util.h"

#include <functional>
#include <gtest/gtest.h>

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

// -P on dom: the same x, p - y.
inline ellpoint negated_point(const ellpoint& p, const ellipdomain& dom)
{
    longnumber y(8);
    y.subtrmodul(p.y, dom.modul);
    y.setsize(1);
    return ellpoint(p.x, y);
}

// Points no public key may be, each with what it stands for: the base point
// (scalar 1) and its negation (scalar q - 1), the point at infinity as the files can spell it (0, 0), a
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
    const ellpoint minus_g = negated_point(dom.d0, dom);
    return {{"base point", hex(dom.d0.x), hex(dom.d0.y)},
            {"negated base point", hex(minus_g.x), hex(minus_g.y)},
            {"infinity", "0", "0"},
            {"off the curve", hex(p.x), hex(y_off)},
            {"x not reduced", hex_sum(hex(p.x), m), hex(p.y)},
            {"y not reduced", hex(p.x), hex_sum(hex(p.y), m)}};
}

// A ".pell" file's text.
inline std::string pell_bytes(const std::string& id, const std::string& domain, const std::string& x,
                              const std::string& y)
{
    return "ID_of_key: " + id + " \nName_of_Keyholder: N \nEllipCurve_Domain_Name: " + domain + " \nAx: " + x +
           " \nAy: " + y + " \n";
}

// A key store holding a usable key "good" and a record "bad0", "bad1", ... of
// each bad point; load (by ID) must refuse each of them with a "will not
// load!" message and keep its target, and take the good one.
inline void expect_bad_points_refused(const std::function<int(ell_pubkey&, const wxString&)>& load)
{
    std::string list = pub_record("good", "G", cur_domain);
    const std::vector<bad_point> bad = bad_public_points(cur_domain);
    for (size_t i = 0; i < bad.size(); ++i)
        list += public_record_canonical("bad" + std::to_string(i), "B", "p256r1", bad[i].x, bad[i].y);
    key_store s("  ", "  ", "  ", list);
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i].what);
        ell_pubkey target;
        target.id = "before";
        stdout_capture out;
        EXPECT_EQ(load(target, "bad" + std::to_string(i)), 0);
        EXPECT_EQ(target.id, "before");
        EXPECT_NE(out.text().find("will not load!"), std::string::npos) << out.text();
    }
    ell_pubkey target;
    EXPECT_EQ(load(target, "good"), 1);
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
