#!/usr/bin/env bash
# Makes a Wine prefix once, for the Windows build's tests and checks, and waits
# until Wine has written it. Safe to call from tests that run in parallel.
#   wine-prefix.sh [--serve] PREFIX [QT_QPA_PLATFORM]
# --serve: the prefix's programs run side by side, and its Wine server stays
# from before the first (wine-server.sh serve) until it is stopped. Without
# it, the server that makes the prefix has ended when this script does.
# WINE_WINDOWS_VERSION (win7, win10, ...) sets the Windows version the prefix
# reports; Wine's default here is Windows 7.
# Wine does not hand QT_* variables from the shell to Windows programs, so a
# platform plugin for every Qt program in the prefix goes into its registry.
set -euo pipefail

serve=
if [ "${1:-}" = --serve ]; then
    serve=yes
    shift
fi
prefix=$1 platform=${2:-}
ready=$prefix/.powermonitor-ready
server=$(dirname "$0")/wine-server.sh

if [ -f "$ready" ]; then
    [ -z "$serve" ] || "$server" serve "$prefix"
    exit 0
fi
command -v wine >/dev/null || { echo "wine-prefix.sh: wine not found. $(cat "$(dirname "$0")/install-hint.txt")" >&2; exit 1; }
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ -f "$ready" ]; then
    [ -z "$serve" ] || "$server" serve "$prefix"
    exit 0
fi

export WINEPREFIX=$prefix WINEDEBUG=-all
# Made for programs without a window: none of its standing programs has a display.
unset DISPLAY WAYLAND_DISPLAY
# One server for all the steps below, none of which starts as another's quits.
mkdir -p "$prefix"
"$server" serve "$prefix"
# Debian's wine starts everything through 32-bit Wine once that is installed.
# 64-bit Wine makes the same prefix, its 32-bit half included, a second sooner
# where 32-bit Wine runs under emulation (16 s against 17 s); a 32-bit prefix
# (WINEARCH=win32) only 32-bit Wine can make.
wine=/usr/lib/wine/wine64
[ "${WINEARCH:-}" = win32 ] && wine=wine
# Runs Wine quietly, saying what it said where it fails. What it says goes
# to a file: the prefix's standing programs, which its first program starts,
# keep that program's standard error as long as the server, and a pipe held
# open would never end.
said=$(mktemp)
trap 'rm -f "$said"' EXIT
quietly() {
    local status=0
    # Nor the lock (fd 9), which would be held as long as they run.
    "$wine" "$@" </dev/null >"$said" 2>&1 9>&- || status=$?
    [ "$status" = 0 ] || echo "wine-prefix.sh: wine $* exited with $status: $(cat "$said")" >&2
    return "$status"
}
# No Mono and no Gecko: nothing here needs them, and Wine would offer to download them.
WINEDLLOVERRIDES="mscoree,mshtml=" quietly wineboot.exe --init
# Nor Wine's menu builder, which would copy the installer's Start-menu entries
# into the desktop menus of the user running the tests.
quietly reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f
# Windows' UI font: Qt's Windows font database takes only fonts registered in
# the prefix, so without this the window is drawn in a serif fallback that no
# Windows uses (and with other column widths). Wine's own Tahoma stands in.
fonts=/usr/share/wine/fonts
[ -f "$fonts/tahoma.ttf" ] || { echo "wine-prefix.sh: no $fonts/tahoma.ttf: install fonts-wine. $(cat "$(dirname "$0")/install-hint.txt")" >&2; exit 1; }
cp "$fonts/tahoma.ttf" "$fonts/tahomabd.ttf" "$prefix/drive_c/windows/Fonts/"
quietly reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Tahoma (TrueType)' /d tahoma.ttf /f
quietly reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Tahoma Bold (TrueType)' /d tahomabd.ttf /f
if [ -n "${WINE_WINDOWS_VERSION:-}" ]; then
    quietly winecfg -v "$WINE_WINDOWS_VERSION"
fi
if [ -n "$platform" ]; then
    quietly reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d "$platform" /f
fi
# Written out by the server as it ends, or by wine-server.sh stop later.
[ -n "$serve" ] || "$server" stop "$prefix"
touch "$ready"
