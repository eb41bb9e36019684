#!/usr/bin/env bash
# tests/support/own_display.sh: the command runs with DISPLAY naming a server
# that is up, its status comes back unchanged (a failing dialog test fails),
# and the server and the wrapper's folder are gone afterwards.
# Argument: the source root.
set -uo pipefail
source_root=${1:?source root}
wrapper="$source_root/tests/support/own_display.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"

# 1. The display is set and its server listens while the command runs; the
# server is the wrapper's other child.
cat >"$work/probe" <<'PROBE'
#!/usr/bin/env bash
echo "$DISPLAY" >"$1"
for stat in /proc/[0-9]*/stat; do
  read -r pid comm _ parent _ <"$stat" 2>/dev/null || continue
  if [ "$comm" = "(Xvfb)" ] && [ "$parent" = "$PPID" ]; then echo "$pid" >"$2"; fi
done
[ -S "/tmp/.X11-unix/X${DISPLAY#:}" ]
PROBE
chmod +x "$work/probe"
"$wrapper" "$work/probe" "$work/display" "$work/server" || fail "no server listening on the command's display"
display=$(cat "$work/display")
server=$(cat "$work/server")
[[ $display =~ ^:[0-9]+$ ]] || fail "DISPLAY is '$display'"
[[ $server =~ ^[0-9]+$ ]] || fail "no server process for $display"

# 2. Afterwards that server has ended and the folder is removed.
! kill -0 "$server" 2>/dev/null || fail "the server of $display (process $server) still runs"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind: $(ls -A "$TMPDIR")"

# 3. The command's status, whatever it is, is the wrapper's.
for status in 0 1 3 77; do
  "$wrapper" sh -c "exit $status"
  got=$?
  [ "$got" -eq "$status" ] || fail "the command ended with $status, the wrapper with $got"
done
# A command ended by a signal fails too.
"$wrapper" sh -c 'kill -KILL $$' && fail "a killed command passed"
echo "own display: ok"
