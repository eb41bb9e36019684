#pragma once
// Checks a signature (r, s) of ell_sign over a file against the signer's
// public point Q: with w = s^-1 mod q, u1 = h*w and u2 = r*w, the signature
// holds when x(u1*G + u2*Q) equals r exactly (r is not reduced mod q).
//
// Range checks come first, so that no signature can be reshaped into another
// valid one: r = 0, r >= p, s = 0, s >= q and a neutral Q are refused. Q must
// lie on the curve (coordinates below p) in the group of G. Every failed step
// (a digest that failed included) gives false.
//
// On the fast form of the field u1*G + u2*Q is one pass (G's multiples kept
// per domain); elsewhere u1*G runs on a MyThread worker while the calling
// thread computes u2*Q.
// ell_verify may run on a worker thread itself (show_progress 0): its
// messages then queue for the GUI thread (core/messages.h).
#include <wx/string.h>

class longnumber;
class ellipdomain;
class ellpoint;

bool ell_verify(const wxString& file, ellipdomain& domain, const ellpoint& q_point,
                const longnumber& r, const longnumber& s, const wxString& hash_name,
                bool show_progress);

// The twins of the older signers (fixed digest "Csqdjv_3_7" of q's byte
// length - 1 bytes, no thread of their own); nothing calls them.
bool ell_verify_fixed(const wxString& file, ellipdomain& domain, const ellpoint& q_point,
                      const longnumber& r, const longnumber& s);
bool ell_verify_old(const wxString& file, ellipdomain& domain, const ellpoint& q_point,
                    const longnumber& r, const longnumber& s);

// The range checks above on their own: 1 when (r, s) and Q may be a signature.
bool signature_in_range(const ellipdomain& domain, const ellpoint& q_point, const longnumber& r,
                        const longnumber& s);
