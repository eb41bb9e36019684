#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and returns the command's
# status, so that dialog tests run side by side: a window that takes the focus
# in one can no longer fail another's focus checks.
# Usage: own_display.sh COMMAND [ARG...]
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvant-display-XXXXXX") || exit 1
server=
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkfifo "$dir/display" || exit 1
# The server picks a free display and writes its number when it accepts
# connections; the read waits for that, and ends empty if the server dies first.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
read -r number <"$dir/display"
if [ -z "${number:-}" ]; then
    echo "own_display: the virtual X server did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
rc=$?
exit "$rc"
