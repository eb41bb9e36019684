#!/usr/bin/env bash
# ctest in the current build tree (arguments passed on), then how many cases
# skipped inside the executables ctest counts as passed, and why; ctest's own
# summary is repeated last, so that it still closes the run. The status is
# ctest's.
set -uo pipefail
skips="$PWD/skipped-cases.log"
out="$PWD/ctest-output.log"
rm -f "$skips"
QUORVANT_SKIP_LOG="$skips" ctest "$@" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
echo
if [ -s "$skips" ]; then
  echo "Skipped cases (ctest counts their executables as passed): $(wc -l <"$skips")"
  # Per reason: how many, and in which executables.
  awk -F'\t' '{ n[$3]++; if (!((($3) SUBSEP ($1)) in seen)) { seen[$3, $1] = 1; where[$3] = where[$3] (where[$3] ? ", " : "") $1 } }
       END { for (r in n) printf "%5d  %s  [%s]\n", n[r], r, where[r] }' "$skips" | sort -k1,1nr -k2
else
  echo "Skipped cases (ctest counts their executables as passed): 0"
fi
echo
# ctest's closing summary, as it printed it.
sed -n '/^[0-9]*% tests passed/,$p' "$out"
exit "$status"
