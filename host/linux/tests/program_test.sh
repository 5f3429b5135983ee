#!/usr/bin/env bash
# The real program on a private X server, driven by X input events only, through the scenario of
# host/tests/program_scenario.sh; it is asked to close as a window manager would.
#
# Usage: program_test.sh <build tree> <close-request tool> <screenshot folder> <leak suppressions>
set -euo pipefail

tree=$1 close_request=$2 screenshots=$3 suppressions=$4
shot_prefix=program patience=1

source "$(dirname "${BASH_SOURCE[0]}")/../../tests/program_harness.sh"

require_tools Xvfb xdotool import sqlite3
work=$(mktemp -d /tmp/vensara-program-test-XXXXXX)
mkdir -p "$screenshots" "$work/home" "$work/data" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
db="$work/data/ov.vensara/Vensara/library.sqlite3"

start_display

# A sound card that discards what it plays, and no JACK server or sound server of the machine's: the program
# must run the same wherever the test does.
printf 'pcm.!default { type null }\n' >"$work/home/.asoundrc"
env -u PULSE_SERVER HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb JACK_NO_START_SERVER=1 \
    JACK_DEFAULT_SERVER="vensara-program-test-$$" \
    LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$tree/vensara" >"$work/program.log" 2>&1 &
program_pid=$!

wait_for_window Vensara 30 || fail "the program showed no window within 30 seconds"
xdotool windowfocus --sync "$window"

request_close() { "$close_request" "$window"; }
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/program_scenario.sh"
