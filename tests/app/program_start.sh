#!/bin/bash
# The program, started as a user starts it, ignores SIGXFSZ: past a file-size
# limit its writes then fail with EFBIG, and it cleans up instead of ending.
# Run under a display (xvfb-run). Argument: the program.
set -u
prog=$1
dir=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
# A HOME of its own with the two folders: the program waits in its first-run
# dialog and touches nothing of the runner's.
mkdir -p "$dir/home/.config/quorvant/x_secrets" "$dir/home/.config/quorvant/key_tray"
chmod 700 "$dir/home/.config/quorvant/x_secrets"
# Started with the signal at its default, whatever this runner has.
(cd "$dir" && exec env --default-signal=XFSZ HOME="$dir/home" "$prog") &
pid=$!
for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended at start"
        exit 1
    fi
    if [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$prog")" ]; then
        # SigIgn: a hex mask, bit n-1 for signal n; SIGXFSZ is 25.
        ign=$(awk '/^SigIgn:/ {print $2}' "/proc/$pid/status")
        if (( (16#$ign >> 24) & 1 )); then
            echo "SIGXFSZ ignored"
            exit 0
        fi
    fi
    sleep 0.05
done
echo "SIGXFSZ not ignored by the running program (SigIgn ${ign:-unknown})"
exit 1
