#pragma once
// A named curve domain: y^2 = x^3 + A x + B over the field of the prime p with
// a base point G of prime order q, and the four built-in domains.
#include "bignum/longnumber.h"
#include "ecc/curve/ellpoint.h"

#include <wx/string.h>

class ellipdomain {
public:
    // The built-in "p256r1" (brainpoolP256r1); mark 0, p not lean.
    ellipdomain();
    // Copies of the values; mark 1 when p = A + 3; p made lean.
    ellipdomain(const longnumber& a, const longnumber& b, const longnumber& p,
                const longnumber& q, const ellpoint& base, const wxString& name);
    ellipdomain(const ellipdomain& other);
    ellipdomain& operator=(const ellipdomain& other);
    ~ellipdomain();

    wxString name;      // the domain's ID, a single token
    longnumber coeff_a; // A
    longnumber coeff_b; // B
    longnumber modul;   // p, possibly with its lean form
    longnumber q_modul; // q, the order of the base point
    ellpoint d0;        // the base point G
    unsigned char a_minus3; // 1 when A = p - 3: the a = -3 formulas are used

    // Drops this lean form of p, then copies every field (p's lean form with
    // it when the source has one); returns 1.
    int assign(const ellipdomain& source);
    // Sets the mark when p = A + 3 (a set mark stays), then makes p lean; returns 1.
    int check_fast();
    // Bit length of q (0 for q = 0), recomputing q's size first.
    int qbits();

    // Overwrite every field with that built-in domain; return 1.
    int set_stretchdom_253();
    int set_stretchdom_1024();
    int set_velmor_768_1();
};
