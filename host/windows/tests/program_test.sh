#!/usr/bin/env bash
# The real Windows program under Wine, in a fresh Wine prefix on a private X server, driven by X input events
# only: started with nothing opened, it ends with exit code 0 at the first request to close its window (a
# WM_CLOSE, as the system sends when the user closes it); started again, it goes through the scenario of
# host/tests/program_scenario.sh: it shows its library screen, makes its library in the roaming
# application-data folder, and ends in the same way after a song was opened.
#
# Usage: program_test.sh <build tree> <close-request tool> <client-area tool> <screenshot folder>
set -euo pipefail

tree=$1 close_request=$2 client_area=$3 screenshots=$4
# Wine starts the program and its dialogs more slowly than Linux.
shot_prefix=wine_program patience=3

source "$(dirname "${BASH_SOURCE[0]}")/../../tests/program_harness.sh"
# The Wine server of the test's own prefix goes before the X server it draws on.
end_system() {
    if [[ -n $work ]]; then WINEPREFIX="$work/wineprefix" wineserver -k 2>/dev/null || true; fi
}

require_tools Xvfb xdotool import sqlite3 unzip wine wineserver wineboot
work=$(mktemp -d /tmp/vensara-wine-program-test-XXXXXX)
mkdir -p "$screenshots"

start_display

# A fresh Wine prefix: no library, no settings of an earlier run.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >"$work/wineboot.log" 2>&1 || fail "the Wine prefix could not be made: $(cat "$work/wineboot.log")"
roaming=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
db="$(winepath -u "$roaming" 2>/dev/null)/ov.vensara/Vensara/library.sqlite3"

request_close() { wine "$close_request" >/dev/null 2>&1 </dev/null; }
start_program() {
    wine "$tree/vensara.exe" >"$work/program.log" 2>&1 </dev/null &
    program_pid=$!
    wait_for_window Vensara 60 || fail "the program showed no window within 60 seconds"
}

# With nothing opened, the first close request ends the program; its library is made meanwhile.
start_program
for _ in $(seq $((100 * patience))); do
    if [[ -f $db ]]; then break; fi
    sleep 0.1
done
[[ -f $db ]] || fail "the library was not made in $db"
close_program "with nothing opened"

start_program
xdotool windowfocus --sync "$window" 2>/dev/null || true

read -r window_x window_y window_width window_height < <(wine "$client_area" 2>/dev/null </dev/null | tr -d '\r') ||
    fail "the program's window was not found for its content's place"

# The system's open and save dialogs as Wine draws them: windows of their own, which take the path typed into
# their name field.
shown_windows() {
    local id names=()
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        names+=("\"$(xdotool getwindowname "$id" 2>/dev/null)\"")
    done
    echo "${names[*]}"
}
choose_in_dialog() {
    local title=$1 path=$2 dialog
    for _ in $(seq $((150 * patience))); do
        dialog=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
        if [[ -n $dialog ]]; then break; fi
        sleep 0.2
    done
    if [[ -z $dialog ]]; then
        shot "5_no_${title// /_}_dialog"
        fail "no \"$title\" dialog opened within $((30 * patience)) seconds (windows shown: $(shown_windows))"
    fi
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    sleep 1
    shot "5_${title// /_}_dialog"
    # The name field has the keyboard; what it shows is replaced.
    xdotool key End shift+Home
    xdotool type --delay 20 "$(winepath -w "$path" 2>/dev/null)"
    xdotool key Return
    for _ in $(seq 100); do
        if ! xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then return; fi
        sleep 0.1
    done
    fail "the \"$title\" dialog stayed open after the path was given"
}
# The transport bar's metre drop-down, open: its list is a window of its own, drawn in the interface face as
# the rest; Escape closes it with the metre unchanged.
song_page_steps() {
    local metre=(190 $((window_height - 74)))
    click "${metre[@]}" "the metre's drop-down opened no list"
    shot 3_metre_list
    local before
    before=$(pixels)
    xdotool key Escape
    wait_for_change "$before" "Escape left the metre's list open"
}
content_area() { wine "$client_area" 2>/dev/null </dev/null | tr -d '\r'; }

# The song goes out as a package and comes back in as a second copy, through the program's own dialogs; then
# the host's window goes to full screen on its monitor and back by the library's button.
songs_pane_steps() {
    local song_options=($((window_width - 25)) 114) import_song=($((window_width - 59)) 64)
    local package="$work/exported song.vnt"
    click "${song_options[@]}" "the song's options opened no menu"
    # Rename, then "Export song…".
    xdotool key Down Down Return
    choose_in_dialog Save "$package"
    for _ in $(seq $((100 * patience))); do
        if [[ -s $package ]]; then break; fi
        sleep 0.1
    done
    shot 6_exported
    [[ -s $package ]] || fail "the song was not exported to $package"
    unzip -l "$package" | grep -q ' song\.json$' || fail "the exported package holds no song.json"

    click "${import_song[@]}" "\"Import a song package\" opened no dialog"
    choose_in_dialog Open "$package"
    wait_for_query "select count(*) from songs" 2 "the package was not imported"
    songs_expected=2
    sleep 0.5
    shot 7_imported

    # The library's full-screen button, the second from the right of its top bar, switches the host's window;
    # the content then covers the whole screen, and afterwards its place in the frame again.
    local framed
    framed=$(content_area)
    switch_fullscreen "0 0 1600 900"
    shot 8_fullscreen
    switch_fullscreen "$framed"
}
switch_fullscreen() {
    local shown
    xdotool mousemove --sync $((window_x + window_width - 67)) $((window_y + 22)) click 1
    rest
    for _ in $(seq $((50 * patience))); do
        shown=$(content_area)
        if [[ $shown == "$1" ]]; then break; fi
        sleep 0.1
    done
    [[ $shown == "$1" ]] || fail "the full-screen button left the window's content at \"$shown\", not \"$1\""
    read -r window_x window_y window_width window_height <<<"$shown"
    window_size=${window_width}x${window_height}
    sleep 0.5
}
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/program_scenario.sh"
