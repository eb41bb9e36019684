#pragma once
// Elliptic key encapsulation: for an ephemeral scalar k and a recipient's
// public point Q, V = k*Q travels with the cipher and x = x(k*G) is the
// shared key material. The recipient with Q = d*G finds k*G as
// (d^-1 mod q)*V. Nothing in the program calls these; the encipher dialogs
// use the same scheme on their own.
class longnumber;
class ellipdomain;
class ellpoint;

// k >= q is reduced mod q after a warning (the caller's k changes). Always true.
bool ell_encap(longnumber& k, ellipdomain& domain, const ellpoint& q_point, ellpoint& v,
               longnumber& x);

// The round trip above on the current domain with fixed scalars; true when it holds.
bool ell_encap_test();
