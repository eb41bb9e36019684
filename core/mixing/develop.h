#pragma once
// The one-way "develop" transforms and the buffer makers built on them.
//
// Each transform works in place on a byte block, keeps its length, is
// deterministic (the same bytes and arguments always give the same bytes) and
// diffuses fully: after one call every output byte depends on every input
// byte. Each returns true on success and false after showing its own message
// (a block below 2 bytes is refused; the block is then not fully developed).
// Rounds below 1 count as 1.
//
// Stored MACs, key lists, signatures and cipher files depend on every byte
// these functions produce: changing an output is a breaking change.
#include "core/mixing/memblo.h"

// Two copies of the bytmix kind with the given rounds.
// Messages "error1 in develop_b!", "error 2 in develop_b!" to "error 7 in develop_b!".
bool develop_b(unsigned char* block, int n, int rounds);

// Key material K of n bytes formed as for k_bytmixx_1, then
// block := develop_b(K XOR block, n, rounds). When develop_b fails the block is
// left unchanged and "error in k_develop_b" is shown.
bool k_develop_b(unsigned char* block, int n, const unsigned char* key, int keylen, int rounds);

// Three-copy cousin of develop_b.
// Messages "error1 in develop_c!", "error 2 in develop_c!" to "error 7 in develop_c!".
bool develop_c(unsigned char* block, int length, int rounds);

// The transform of algorithm number 0 ("Tolvas_4").
// Messages "error1 in develop_e!" (length), "error 2 in develop_e!" (memory).
bool develop_e(unsigned char* block, int length, int rounds);

// Path develops: each of 2 ... 128 paths mixes its own copy of the block, the
// copies are XORed into the new block. Another path count gives
// "path parameter in develop_x\ndoes not make sense"; a short block
// "error 1 in develop_x!", no memory "error 2 in develop_x!", a failing mixer
// "error 3 in develop_x!" or "error 4 in develop_x!".
bool develop_x(unsigned char* block, int length, int rounds, int paths);
// As develop_x with other mixers: the transform of algorithm number 1
// ("Tolvas_5"); a short block gives "error1 in develop_x!".
bool develop_x2(unsigned char* block, int length, int rounds, int paths);

// Path p (0 ... paths-1) of develop_o raises its first byte by p + 3, runs the
// running sums forward and backward with addend p + 1, then the additive mixer
// unless mode is 1, the multiplicative mixer when mode is not 0, and the
// rotating mixer. Mode outside 0 ... 2 or length below 2: "error1 in develop_o!";
// a bad path count: "path parameter in develop_x\ndoes not make sense";
// no memory "error 1 in develop_o!", a failing mixer "error 2 in develop_o!"
// to "error 4 in develop_o!".
bool develop_o(unsigned char* block, int length, int rounds, int paths, int mode);

// The two-path develop: byte 0 raised by 3, running sums forward and backward
// with addend 1, then bytadd_a (addend 1) on one copy and bytmult_a (addend 7)
// on the other, both with the rounds and factor 2, the copies XORed.
// Messages "error add in develop_l!", "error mult in develop_l!" (and
// "error1 in develop_l!" for a block below 2 bytes or no memory).
bool develop_l_simple(unsigned char* block, int length, int rounds);

// develop_l_simple without allocation: the block itself and block 1 of the
// scratch set are its two working copies; the same bytes. A scratch set that
// is null, not valid or too small is not used (the copy is then allocated).
bool develop_l_memblo(unsigned char* block, int length, int rounds, memblo* scratch);

// Path pairs: pair k raises byte 0 by offset + 2k, runs the running sums with
// addend + 2k, then mixes one copy additively and one multiplicatively (an odd
// path count leaves the last pair with its additive copy); all copies XORed.
// develop_l(b, n, r, 2, 3, 1) is develop_l_simple(b, n, r). Paths 1 ... 128.
// Messages "error1 in develop_l!", "error add in develop_l!", "error mult in develop_l!".
bool develop_l(unsigned char* block, int length, int rounds, int paths, int offset, int addend);

// The first two paths as develop_l's first pair; each path p beyond them adds
// offset + p to byte 0 and mixes its copy with its own chain. Paths 2 ... 128.
// Message "error1 in develop_ln!" or those of develop_l.
bool develop_ln(unsigned char* block, int length, int rounds, int paths, int offset, int addend);

// The develop from copies 1 ... 128 derived copies of the block, each mixed on
// its own and XORed back into the block (so one copy is still one-way). A failure is shown with throwmsg for
// 5 seconds ("allocation error  (0) in developln2" and its variants,
// "error1 in develop_ln2!" for a bad length or copy count).
bool develop_ln2(unsigned char* block, int length, int rounds, int copies, int offset, int addend);

// The same bytes as develop_ln2, the derived copies mixed in parallel: one
// joinable worker thread per copy, the calling thread doing the last copy
// itself; every thread started is joined before it returns. Where the work is
// too small to pay for starting threads (few copies, short blocks, few rounds)
// it is develop_ln2 itself.
// "Can't create the thread!" (throwmsg 3 s) when a thread cannot be started;
// then the copies already running are joined and the result is false.
bool develop_ln2_mt(unsigned char* block, int length, int rounds, int copies, int offset, int addend);

// One derived copy of develop_ln2: the work of one oneway_thr worker.
struct oneway_thr {
    const unsigned char* source = nullptr; // the block, only read
    unsigned char* copy = nullptr;         // receives the mixed copy
    int length = 0;
    int rounds = 1;
    int index = 0;  // which derived copy
    int offset = 0;
    int addend = 0;
    bool result = false;
    void run();
};

// Buffer makers: a new std::malloc buffer of exactly size bytes that the caller
// frees (wiping it first when it holds key material), or null after
// "error in bytmixmalloc": the source repeated cyclically to
// max(source length, size) bytes, mixed in place, cut to size.
unsigned char* bytmixmalloc(int srclen, const unsigned char* src, int rounds, int size);   // bytmix_1, rounds times
unsigned char* bytmixmalloc_b(int srclen, const unsigned char* src, int rounds, int size); // develop_b
unsigned char* bytmixmalloc_x(int srclen, const unsigned char* src, int rounds, int paths, int size); // develop_x
unsigned char* bytmixmalloc_o(int srclen, const unsigned char* src, int rounds, int paths, int size,
                              int mode);                                                  // develop_o
// As the buffer makers with develop_l_simple; message "error in develop_l_malloc".
unsigned char* develop_l_malloc(int srclen, const unsigned char* src, int rounds, int size);

// Salted develops: block ‖ salt (the salt cut so that both hold at most 32,000
// bytes; no salt left: the block alone) developed in a new buffer, the first
// length bytes copied back. False when the joined buffer cannot be had (the
// block is then unchanged) or the develop fails.
bool co_develop_l_simple(unsigned char* block, int length, const unsigned char* salt, int saltlen,
                         int rounds);
// Around develop_l(joined, total, rounds, paths, offset, addend 1).
bool co_develop_l(unsigned char* block, int length, const unsigned char* salt, int saltlen, int rounds,
                  int paths, int offset);
// Around develop_ln2_mt(joined, total, rounds, copies, offset, addend 1).
bool co_develop_ln2(unsigned char* block, int length, const unsigned char* salt, int saltlen,
                    int rounds, int copies, int offset);
// co_develop_ln2, but false at once for a length of 0 or less or a negative salt length.
bool co_develop_ln2_chk(unsigned char* block, int length, const unsigned char* salt, int saltlen,
                        int rounds, int copies, int offset);

// The flight develops. Failures show "error in dev_flight!\naborting! ".
bool dev_flight(unsigned char* block, int length);                            // the flight multiplier mixer
bool dev_flightx(unsigned char* block, int length, int addend, double factor); // the flight word mixers
// A copy padded with zero bytes to a multiple of 4, one round of the flight
// word mixer (addend, factor 1.5), the mixed words XORed back over the block.
bool dev_flight_w(unsigned char* block, int length, int addend);
// One flight-add round on a copy with the addend and one on the block with
// addend + 1 (factor 1.5), then XOR. Failure: "error in dev_longblock!\nmemory shortage?\naborting! ".
bool dev_longblock(unsigned char* block, int length, int addend);
