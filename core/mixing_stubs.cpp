// Temporary bodies so that callers can link while the mixing family is built.
#include "core/develop.h"
#include "core/feistel.h"
#include "core/keyed_develop.h"
#include "core/mixers.h"

// Both void bodies return at once and leave the buffer as it was. With no return value, a caller
// can't tell this from a completed pass, unlike with the bool functions below.
void run_sums_forward(unsigned char*, int, int) {}
void run_sums_backward(unsigned char*, int, int) {}
// A bool body answers false and writes nothing, so a buffer meant to be changed in place keeps its
// bytes, and a caller that ignores the result goes on with unchanged data.
bool permrot(unsigned char*, int) { return false; }
bool addrot(unsigned char*, int) { return false; }
bool bytadd_a(unsigned char*, int, int, int, int) { return false; }
bool bytmult_a(unsigned char*, int, int, int, int) { return false; }
bool bytrot_a(unsigned char*, int, int, int) { return false; }
// The separate output buffer isn't written either: after false it holds whatever the caller had
// put there.
bool bytmix_1(int, const unsigned char*, unsigned char*) { return false; }
// Failure is nullptr here. Nothing is allocated, so the caller has nothing to free but must test
// the pointer before reading through it.
unsigned char* bytmixmalloc_1(int, const unsigned char*, int) { return nullptr; }
bool k_bytmixx_1(int, const unsigned char*, unsigned char*, int, const unsigned char*) { return false; }
bool keyed_material(int, int, const unsigned char*, unsigned char*) { return false; }
bool develop_b(unsigned char*, int, int) { return false; }
bool k_develop_b(unsigned char*, int, const unsigned char*, int, int) { return false; }
bool develop_c(unsigned char*, int, int) { return false; }
bool develop_e(unsigned char*, int, int) { return false; }
bool develop_x(unsigned char*, int, int, int) { return false; }
bool develop_x2(unsigned char*, int, int, int) { return false; }
bool develop_o(unsigned char*, int, int, int, int) { return false; }
bool develop_l_simple(unsigned char*, int, int) { return false; }
// The memblo pointer is never dereferenced, so null gets the same false as a valid one.
bool develop_l_memblo(unsigned char*, int, int, memblo*) { return false; }
bool develop_l(unsigned char*, int, int, int, int, int) { return false; }
bool develop_ln(unsigned char*, int, int, int, int, int) { return false; }
bool develop_ln2(unsigned char*, int, int, int, int, int) { return false; }
bool develop_ln2_mt(unsigned char*, int, int, int, int, int) { return false; }
// The outcome is left in the member result, since run() returns nothing; the assignment replaces
// whatever the member held before.
void oneway_thr::run() { result = false; }
unsigned char* bytmixmalloc(int, const unsigned char*, int, int) { return nullptr; }
unsigned char* bytmixmalloc_b(int, const unsigned char*, int, int) { return nullptr; }
unsigned char* bytmixmalloc_x(int, const unsigned char*, int, int, int) { return nullptr; }
unsigned char* bytmixmalloc_o(int, const unsigned char*, int, int, int, int) { return nullptr; }
unsigned char* develop_l_malloc(int, const unsigned char*, int, int) { return nullptr; }
bool co_develop_l_simple(unsigned char*, int, const unsigned char*, int, int) { return false; }
bool co_develop_l(unsigned char*, int, const unsigned char*, int, int, int, int) { return false; }
bool co_develop_ln2(unsigned char*, int, const unsigned char*, int, int, int, int) { return false; }
bool co_develop_ln2_chk(unsigned char*, int, const unsigned char*, int, int, int, int) { return false; }
bool dev_flight(unsigned char*, int) { return false; }
bool dev_flightx(unsigned char*, int, int, double) { return false; }
bool dev_flight_w(unsigned char*, int, int) { return false; }
bool dev_longblock(unsigned char*, int, int) { return false; }
bool k_develop_f4(int, unsigned char*, int, const unsigned char*, int, const unsigned char*, int, unsigned) { return false; }
bool k_develop_f4_memblo(int, unsigned char*, int, const unsigned char*, int, const unsigned char*, int, unsigned, memblo*) { return false; }
// The outcome travels through the pointer result, not the exit code, which is 0 either way. A null
// result skips the write; otherwise its target must still exist when the thread runs.
wxThread::ExitCode kdev_thr::Entry() { if (result) *result = false; return 0; }
bool roundfun(int, unsigned char*, int, const unsigned char*, int, int, const unsigned char*, unsigned) { return false; }
bool dofeistel(int, int, const unsigned char*, unsigned char*, const unsigned char*, int, int, int, const unsigned char*, unsigned) { return false; }
// Answers by itself instead of calling dofeistel, so a change to one body leaves the other as it
// is.
bool dofeistel_named(int, int, const unsigned char*, unsigned char*, const unsigned char*, int, int, int, const unsigned char*, const wxString&) { return false; }
