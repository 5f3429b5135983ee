#!/usr/bin/env bash
# The real Windows program under Wine, in a fresh Wine prefix on a private X server, driven by X input events
# only, through the scenario of host/tests/program_scenario.sh: it shows its library screen, makes its library
# in the roaming application-data folder, and ends with exit code 0 when its window is asked to close (a
# WM_CLOSE, as the system sends when the user closes it).
#
# Usage: program_test.sh <build tree> <close-request tool> <client-area tool> <screenshot folder>
set -euo pipefail

tree=$1 close_request=$2 client_area=$3 screenshots=$4
# Wine starts the program and its dialogs more slowly than Linux.
shot_prefix=wine_program patience=3

work=
program_pid=
xvfb_pid=

fail() {
    echo "FAILED: $*" >&2
    if [[ -s $work/program.log ]]; then
        echo "--- the program's output:" >&2
        cat "$work/program.log" >&2
    fi
    exit 1
}

cleanup() {
    if [[ -n $program_pid ]]; then kill -KILL "$program_pid" 2>/dev/null || true; fi
    if [[ -n $work ]]; then WINEPREFIX="$work/wineprefix" wineserver -k 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    if [[ -n $work ]]; then rm -rf "$work"; fi
}
trap cleanup EXIT

for tool in Xvfb xdotool import sqlite3 wine wineserver wineboot; do
    command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup installs it"
done
work=$(mktemp -d /tmp/vensara-wine-program-test-XXXXXX)
mkdir -p "$screenshots"

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    if [[ -s $work/display ]]; then break; fi
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb could not be started: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# A fresh Wine prefix: no library, no settings of an earlier run.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >"$work/wineboot.log" 2>&1 || fail "the Wine prefix could not be made: $(cat "$work/wineboot.log")"
roaming=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
db="$(winepath -u "$roaming" 2>/dev/null)/ov.vensara/Vensara/library.sqlite3"

wine "$tree/vensara.exe" >"$work/program.log" 2>&1 </dev/null &
program_pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vensara$' | head -n 1) ||
    fail "the program showed no window within 60 seconds"
xdotool windowfocus --sync "$window" 2>/dev/null || true

read -r window_x window_y window_width window_height < <(wine "$client_area" 2>/dev/null </dev/null | tr -d '\r') ||
    fail "the program's window was not found for its content's place"
request_close() { wine "$close_request" >/dev/null 2>&1 </dev/null; }
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/program_scenario.sh"
