#pragma once
// The toolkit threads of the scalar multiplication. Both need the toolkit
// initialised (wxInitialize, or a running application) before they start.
//
// DoppThread doubles one point per round: the original threaded form made
// one per bit. Creating a thread costs far more than a doubling, so
// jacpoint::multiply_doppthread uses a persistent worker instead (same
// products); multiply_per_bit_threads keeps the per-bit form for comparison.
#include <wx/thread.h>

class jacpoint;
class ellpoint;
class ellipdomain;
class longnumber;

class DoppThread : public wxThread {
public:
    DoppThread(jacpoint* point, const ellipdomain* domain);
    ~DoppThread() override;

    jacpoint* pt;            // doubled in place; owned by the creator
    const ellipdomain* dom;  // owned by the creator

protected:
    ExitCode Entry() override;
};

// The argument block a verifier fills a MyThread from: point, scalar, domain.
struct mythread_args {
    ellpoint* point;
    longnumber* scalar;
    const ellipdomain* dom;
};

// Computes *point := (*scalar) * (*point), threaded, for the verifier's first product.
class MyThread : public wxThread {
public:
    explicit MyThread(mythread_args* block);
    ~MyThread() override;

    longnumber* scalar;     // reduced modulo q in place
    ellpoint* point;        // in: P, out: k P
    mythread_args* args;    // kept for the creator; not read by the thread
    const ellipdomain* dom;

protected:
    ExitCode Entry() override;
};

// The thread bodies as plain functions.
struct dopp_pair {
    jacpoint* pt;
    const ellipdomain* dom;
};
int doubling_body(dopp_pair& pair);
int mythread_body(mythread_args& block);

// The per-bit threaded multiplication: a DoppThread created, run, waited for
// and deleted in every round (big-integer arithmetic throughout). Same
// product and round count as jacpoint::multiply.
int multiply_per_bit_threads(jacpoint& point, longnumber& k, const ellipdomain& dom);
