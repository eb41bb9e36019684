#!/bin/bash
# The program, started as a user starts it:
# - ignores SIGXFSZ: past a file-size limit its writes then fail with EFBIG,
#   and it cleans up instead of ending;
# - writes no core file: its core size limit is 0 (soft and hard) although it
#   was started with the largest limit its starter may give, and it is not
#   dumpable. The kernel gives the /proc files of an undumpable process to
#   root, so the program runs as an unprivileged user (nobody when this runs
#   as root) and its files' owner tells the flag.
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
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$dir"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# Core files allowed as far as this runner may allow them.
ulimit -S -c "$(ulimit -H -c)"
# Started with the signal at its default, whatever this runner has.
(cd "$dir" && exec env --default-signal=XFSZ HOME="$dir/home" "${as_user[@]}" "$prog") &
pid=$!
failed=0
for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended at start"
        exit 1
    fi
    started=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n 1)
    if [ "$started" = "$prog" ]; then
        # SigIgn: a hex mask, bit n-1 for signal n; SIGXFSZ is 25.
        ign=$(awk '/^SigIgn:/ {print $2}' "/proc/$pid/status")
        if (( (16#$ign >> 24) & 1 )); then
            echo "SIGXFSZ ignored"
            break
        fi
    fi
    sleep 0.05
done
if [ "${started:-}" != "$prog" ] || ! (( (16#${ign:-0} >> 24) & 1 )); then
    echo "SIGXFSZ not ignored by the running program (SigIgn ${ign:-unknown})"
    exit 1
fi
core=$(awk '/^Max core file size/ {print $5 " " $6}' "/proc/$pid/limits")
if [ "$core" = "0 0" ]; then
    echo "core size limit 0"
else
    echo "core size limit of the running program: $core (soft hard), not 0 0"
    failed=1
fi
uid=$(awk '/^Uid:/ {print $2}' "/proc/$pid/status")
owner=$(stat -c %u "/proc/$pid/status")
if [ "$uid" = 0 ]; then
    echo "the program runs as root: its dumpable flag cannot be read from outside"
    failed=1
elif [ "$owner" = 0 ]; then
    echo "not dumpable"
else
    echo "the running program is dumpable (its /proc files belong to uid $owner)"
    failed=1
fi
exit "$failed"
