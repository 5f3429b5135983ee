# What the real program's test needs on either system before its scenario, sourced first by
# host/linux/tests/program_test.sh and host/windows/tests/program_test.sh: a failure that shows the program's
# output, the clean-up of what the test started, the tools it needs and a private X server. A caller that
# starts more defines `end_system`, run between the program's end and the X server's.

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
    if declare -F end_system >/dev/null; then end_system; fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    if [[ -n $work ]]; then rm -rf "$work"; fi
}
trap cleanup EXIT

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup installs it"
    done
}

# Xvfb picks a free display and writes its number once it accepts connections; DISPLAY then names it.
start_display() {
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        if [[ -s $work/display ]]; then break; fi
        sleep 0.1
    done
    [[ -s $work/display ]] || fail "Xvfb could not be started: $(cat "$work/xvfb.log")"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# The id of the first shown window named `$1` exactly, once one shows within `$2` seconds, in `window`. A
# window that appears and goes while xdotool looks at it ends a search with an X error (Wine makes and
# destroys windows of its own at a program's start), so the search is repeated rather than left to wait.
wait_for_window() {
    local deadline=$((SECONDS + $2))
    window=""
    while ((SECONDS < deadline)); do
        window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        if [[ -n $window ]]; then return 0; fi
        sleep 0.2
    done
    return 1
}

# Asks the program to close once, through the caller's `request_close`, and waits for it to end with exit
# code 0; `$1` says when, for the failure.
close_program() {
    request_close || fail "the close request could not be sent $1"
    for _ in $(seq 300); do
        if ! kill -0 "$program_pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    kill -0 "$program_pid" 2>/dev/null && fail "the program did not end within 30 seconds of one close request $1"
    local code=0
    wait "$program_pid" || code=$?
    program_pid=
    ((code == 0)) || fail "the program ended with $code $1"
}
