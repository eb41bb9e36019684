#pragma once
// The work of the prime-search dialog, callable without a window.
#include "bignum/longnumber.h"

// Smallest and largest bit length the search accepts.
constexpr int prime_search_min_bits = 8;
constexpr int prime_search_max_bits = 4096;

// out := a random probable prime of exactly `bits` bits (top bit set), tested
// with isprime(rounds); candidates come from the isprime base source.
// 0 (out unchanged) for a bit length outside the accepted range.
int make_probable_prime(int bits, longnumber& out, int rounds = 40);
