#pragma once
// The keyed one-way function chosen by algorithm number, and its worker thread.
#include "core/mixing/memblo.h"

#include <wx/thread.h>

// The one-way function of an algorithm number 0 ... 16. A work buffer W gets
// data XOR key (the key repeated cyclically; the data alone when the key is
// null or keylen < 1) followed by a copy of the extra bytes (none when extra is
// null or extralen < 1). W is developed by number:
//    0 develop_e(W, datalen, rounds)          1 develop_x2(W, datalen, rounds, 5)
//    2 develop_x(W, datalen, rounds, 2)       3 develop_x(W, datalen, rounds, 5)
//    4 develop_o(W, total, rounds, 2, 0)      5 develop_o(W, total, rounds, 5, 2)
//    6 develop_l_simple(W, total, rounds)     7 develop_l(W, total, rounds, 2, 1, 1)
//    8 develop_l(W, total, rounds, 3, 1, 1)   9, 12 develop_ln(W, total, rounds, 3, 1, 1)
//   10 develop_ln2_mt(W, total, rounds, 4, 1, 1)  11 develop_ln2(W, total, rounds, 2, 1, 1)
//   13 develop_ln2(W, total, rounds, 4, 1, 1)     14 develop_ln2_mt(W, total, rounds, 2, 1, 1)
//   15 dev_flight(W, total)                   16 dev_flightx(W, total, 1, 1.5)
// (0 ... 3 over the first datalen bytes only; 4 ... 6, when the total is not a
// power of two while datalen is one and extralen < datalen, over
// W[0 .. datalen) and then W[extralen .. extralen + datalen)). Then
// data := W[extralen/2 .. extralen/2 + datalen). 10 and 13 give the same bytes.
// A failed develop shows "error in applying oneway-fn in k_develop_f4", still
// replaces data and gives false; a number above 16 shows
// "unknown algorithm in k_develop_f4", leaves data unchanged and gives false.
bool k_develop_f4(int datalen, unsigned char* data, int keylen, const unsigned char* key, int extralen,
                  const unsigned char* extra, int rounds, unsigned algo);

// k_develop_f4 with the same arguments and results; a valid scratch set
// (null allowed) spares the allocations: its block 0 holds W when large
// enough, block 1 serves number 6's develop_l_memblo.
bool k_develop_f4_memblo(int datalen, unsigned char* data, int keylen, const unsigned char* key,
                         int extralen, const unsigned char* extra, int rounds, unsigned algo,
                         memblo* scratch);

// Joinable worker for k_develop_f4: fill the fields, Create, Run, later Wait.
// The body stores k_develop_f4's result through result and exits with 0.
// The toolkit must be initialised (wxInitializer) before such a thread runs.
class kdev_thr : public wxThread {
public:
    kdev_thr() : wxThread(wxTHREAD_JOINABLE) {}

    int datalen = 0;
    unsigned char* data = nullptr; // developed in place
    int keylen = 0;
    unsigned char* key = nullptr;
    int extralen = 0;
    unsigned char* extra = nullptr;
    int param = 0;
    unsigned algo = 0;
    bool* result = nullptr;

protected:
    ExitCode Entry() override;
};
