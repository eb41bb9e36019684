#!/usr/bin/env bash
# The Makefile's run and bench targets: `make run` builds the program alone
# (no test target, no test object), and a benchmark that fails fails
# `make bench`, after the others have run.
# Arguments: the source root, the build tree of this test run.
set -uo pipefail
source_root=${1:?source root}
build_tree=${2:?build tree}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Run from inside `make test`: the outer make's flags are not this one's.
unset MAKEFLAGS MFLAGS MAKELEVEL

# 1. What `make run` would do: one build, of the program only.
plan=$(make -s -n -C "$source_root" run) || fail "make -n run failed: $plan"
builds=$(grep -c -- "cmake --build" <<<"$plan")
[ "$builds" -eq 1 ] || fail "make run builds $builds times: $plan"
grep -q -- "cmake --build build .*--target quorvant$" <<<"$plan" || fail "make run builds more than the program: $plan"

# 2. The program's target pulls in no test.
commands=$(ninja -C "$build_tree" -t commands quorvant) || fail "ninja does not know the program's target"
[ -n "$commands" ] || fail "no commands for the program"
if grep -q -- "/tests/\|gtest\|gmock" <<<"$commands"; then
  fail "the program's build includes test code: $(grep -m3 -- "/tests/\|gtest" <<<"$commands")"
fi

# 3. The benchmarks' run: a failing one is reported and fails it; the others still run.
mkdir -p "$work/bench"
printf '#!/bin/sh\necho ran-a >>"%s/ran"\nexit 0\n' "$work" >"$work/bench/bench_a"
printf '#!/bin/sh\necho ran-b >>"%s/ran"\nexit 3\n' "$work" >"$work/bench/bench_b"
printf '#!/bin/sh\necho ran-c >>"%s/ran"\nexit 0\n' "$work" >"$work/bench/bench_c"
chmod +x "$work"/bench/bench_*
out=$(make -s -C "$source_root" bench-run BENCH="$work" 2>&1) && fail "a failing benchmark did not fail the run: $out"
grep -q "FAILED: $work/bench/bench_b" <<<"$out" || fail "the failing benchmark is not named: $out"
[ "$(cat "$work/ran")" = "$(printf 'ran-a\nran-b\nran-c')" ] || fail "not every benchmark ran: $(cat "$work/ran")"
rm "$work/bench/bench_b" "$work/ran"
out=$(make -s -C "$source_root" bench-run BENCH="$work" 2>&1) || fail "passing benchmarks failed the run: $out"
echo "make targets: ok"
