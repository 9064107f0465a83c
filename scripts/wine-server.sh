#!/usr/bin/env bash
# The Wine server of a prefix whose programs run side by side (the Windows
# build's tests run in parallel in one prefix): one that stays until it is
# stopped. Wine's own server quits a moment after its last program ends, and
# a program that starts just as it quits loses it ("wine client error:
# recvmsg: Connection reset by peer"); one that stays is never quitting.
#   wine-server.sh serve PREFIX   starts it where none runs yet: call it
#                                 before the prefix's first program
#   wine-server.sh stop PREFIX    ends it, with every program of the prefix,
#                                 its registry written out
# Each has a time-out, and fails saying so.
set -euo pipefail

action=${1:-} prefix=${2:-}
[ -n "$prefix" ] && [[ "$action" =~ ^(serve|stop)$ ]] || { echo "usage: wine-server.sh serve|stop PREFIX" >&2; exit 2; }
command -v wineserver >/dev/null || { echo "wine-server.sh: wineserver not found. $(cat "$(dirname "$0")/install-hint.txt")" >&2; exit 1; }
export WINEPREFIX=$prefix
seconds=60

if [ "$action" = stop ]; then
    status=0
    timeout "$seconds" wineserver -k 2>/dev/null || status=$?
    # 1: no server runs.
    [ "$status" = 0 ] || [ "$status" = 1 ] || { echo "wine-server.sh: the server of $prefix did not end within $seconds s" >&2; exit 1; }
    timeout "$seconds" wineserver -w || { echo "wine-server.sh: the server of $prefix was still there after $seconds s" >&2; exit 1; }
    exit 0
fi

# The server goes on as a daemon once it is ready, and so do the prefix's
# standing programs (services.exe and those it starts), started by its first
# program with that program's standard error. None may hold a descriptor of
# a caller's, or whoever reads the caller's output (a test runner) would wait
# for them to end: so this script starts both, with none.
quietly() {
    (
        for fd in "/proc/$BASHPID/fd/"*; do
            fd=${fd##*/}
            [ "$fd" -le 2 ] || eval "exec $fd>&-"
        done
        exec "$@" </dev/null >/dev/null 2>&1
    )
}
# One caller at a time starts both: another that found the server running
# before its first program did would start that program in its place.
exec 8>"$prefix.server-lock"
flock 8
status=0
quietly timeout "$seconds" wineserver -p || status=$?
# 2: one runs already.
[ "$status" = 0 ] || [ "$status" = 2 ] || { echo "wine-server.sh: the server of $prefix did not start within $seconds s (status $status)" >&2; exit 1; }
# A prefix not made yet is made by its first program (wine-prefix.sh).
if [ "$status" = 0 ] && [ -f "$prefix/system.reg" ]; then
    quietly env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all timeout "$seconds" wine cmd.exe /c exit ||
        { echo "wine-server.sh: the first program of $prefix did not run within $seconds s" >&2; exit 1; }
fi
