#!/usr/bin/env bash
# scripts/install-deps without a network: one short npm try per clone, the
# failure remembered in build-tools/, the way to retry said once, the pinned
# version asked for. Runs a copy of the script, so the clone's build-tools/ is untouched.
set -uo pipefail
source_root=${1:?source root}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/clone/scripts" "$work/bin"
cp "$source_root/scripts/install-deps" "$work/clone/scripts/"

# 1. A stand-in npm that logs its arguments and fails as an offline npm does.
cat >"$work/bin/npm" <<'STUB'
#!/bin/sh
echo "$*" >>"$NPM_CALLS"
echo "npm error code ECONNREFUSED" >&2
exit 1
STUB
chmod +x "$work/bin/npm"
export NPM_CALLS="$work/calls"
first=$(PATH="$work/bin:$PATH" timeout 120 bash "$work/clone/scripts/install-deps" 2>&1) || fail "install-deps failed: $first"
second=$(PATH="$work/bin:$PATH" timeout 120 bash "$work/clone/scripts/install-deps" 2>&1) || fail "second run failed: $second"
[ "$(wc -l <"$NPM_CALLS")" -eq 1 ] || fail "npm called $(wc -l <"$NPM_CALLS") times, expected once: $(cat "$NPM_CALLS")"
for option in --fetch-retries=0 --fetch-timeout= @dashevo/x11-hash-js@1.0.2; do
  grep -q -- "$option" "$NPM_CALLS" || fail "npm not called with $option: $(cat "$NPM_CALLS")"
done
[ -e "$work/clone/build-tools/npm-failed" ] || fail "the failure is not remembered in build-tools/"
grep -q "to retry: rm build-tools/npm-failed" <<<"$first" || fail "no retry hint: $first"
[ -z "$second" ] || fail "the second run says more: $second"

# 2. Removing the mark tries again.
rm "$work/clone/build-tools/npm-failed"
PATH="$work/bin:$PATH" timeout 120 bash "$work/clone/scripts/install-deps" >/dev/null 2>&1 || fail "retry failed"
[ "$(wc -l <"$NPM_CALLS")" -eq 2 ] || fail "removing the mark did not retry"

# 3. The real npm against a registry that refuses connections ends within the limit.
if command -v npm >/dev/null 2>&1; then
  rm -rf "$work/clone/build-tools"
  npm_config_registry=http://127.0.0.1:9 timeout 120 bash "$work/clone/scripts/install-deps" >/dev/null 2>&1 ||
    fail "install-deps with an unreachable registry failed or hung"
  [ -e "$work/clone/build-tools/npm-failed" ] || fail "unreachable registry: failure not remembered"
fi
echo "install-deps offline: ok"
