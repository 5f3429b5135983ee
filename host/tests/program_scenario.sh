# The real program's test on either system, sourced by host/linux/tests/program_test.sh and
# host/windows/tests/program_test.sh once the program runs: in a fresh user data folder it creates a collection
# and a song in it, opens and leaves the song's page, and is then asked to close. Its library must hold exactly
# that collection and that song afterwards.
#
# The caller sets `screenshots` (folder), `shot_prefix`, `db` (the library file), `program_pid` and
# `patience` (how many times the usual waits the program may take), and defines `request_close`; `fail` comes
# from host/tests/program_harness.sh.

collection="Spring Tour 2027"
song="Opening Night"

# Where the window's content is on the screen: the host puts its 1280x720 window at 10,10, and without a
# window manager it has no frame on Linux (the caller sets the place where the system draws one).
window_x=${window_x:-10} window_y=${window_y:-10} window_width=${window_width:-1280} window_height=${window_height:-720}
window_size=${window_width}x${window_height}
# Where the controls are, in the content's own pixels, seen on its screenshots.
# The grid's first tile: "CREATE A COLLECTION" while the library is empty, the first collection once there is
# one. Five columns fill the 1232 between the 24-wide margins, so a tile is (1232 - 4 * 20) / 5 = 230 wide;
# its top is at 138, under the top bar and the two headings.
first_tile=(139 253)
add_song=($((window_width - 23)) 64) # "Add song", the last button of the songs pane's header, at the right edge
page_back=(27 25)  # "Back to songs", the first button of the timeline page's top bar
# Off the window, so that no tooltip or hover shows on the screenshots.
pointer_rest=(1400 800)

# What the display shows of the window: tooltips are windows of their own, over it.
pixels() { import -window root -crop "$window_size+$window_x+$window_y" -depth 8 rgb:- | md5sum; }
shot() {
    import -window root -crop "$window_size+$window_x+$window_y" +repage "$screenshots/${shot_prefix}_$1.png"
}
rest() { xdotool mousemove --sync "${pointer_rest[@]}"; }
# Waits until the window shows something other than `before` and stays so for a moment (animations ended).
wait_for_change() {
    local previous current
    previous=$(pixels)
    for _ in $(seq $((60 * patience))); do
        sleep 0.15
        current=$(pixels)
        if [[ $current == "$previous" && $current != "$1" ]]; then return; fi
        previous=$current
    done
    fail "$2"
}
# Clicks at a point of the window, moves the pointer away and waits until the window shows the answer.
click() {
    local before
    before=$(pixels)
    xdotool mousemove --sync $((window_x + $1)) $((window_y + $2)) click 1
    rest
    wait_for_change "$before" "$3"
}
query() { sqlite3 -readonly -cmd '.timeout 2000' "$db" "$1"; }
# Waits up to ten seconds (times the patience) for the query to answer the expected text.
wait_for_query() {
    for _ in $(seq $((100 * patience))); do
        if [[ -f $db && $(query "$1" 2>/dev/null) == "$2" ]]; then return; fi
        sleep 0.1
    done
    fail "$3 (the library answers \"$(query "$1" 2>&1)\" to \"$1\")"
}

rest
wait_for_query "select count(*) from setlists" 0 "the library was not opened in $db"
sleep 0.5
shot 1_empty_library

click "${first_tile[@]}" "\"CREATE A COLLECTION\" opened no dialog"
xdotool type --delay 40 "$collection"
sleep 0.3
shot 2_name_dialog
before=$(pixels)
xdotool key Return
wait_for_query "select name from setlists" "$collection" "the collection was not created"
wait_for_change "$before" "the new collection was not shown"

click "${first_tile[@]}" "the collection's tile opened nothing"
click "${add_song[@]}" "\"Add song\" opened no dialog"
xdotool type --delay 40 "$song"
before=$(pixels)
xdotool key Return
wait_for_query "select name from songs" "$song" "the song was not created"
wait_for_change "$before" "the new song's page did not open"
shot 3_song_page
# The caller's own steps on the song's page, if it has any; they leave it as they found it.
if declare -F song_page_steps >/dev/null; then song_page_steps; fi

click "${page_back[@]}" "\"Back to songs\" did not leave the page"
shot 4_songs_pane

# The caller's own steps on the songs pane, if it has any; they may add copies of the song.
songs_expected=1
if declare -F songs_pane_steps >/dev/null; then songs_pane_steps; fi

close_program "after a song was opened"

[[ $(query "select count(*) from setlists") == 1 ]] || fail "the library holds $(query "select count(*) from setlists") collections"
[[ $(query "select count(*) from songs") == "$songs_expected" ]] ||
    fail "the library holds $(query "select count(*) from songs") songs, not $songs_expected"
stored=$(query "select distinct l.name || '/' || s.name from songs s join setlists l on l.id = s.setlist_id")
[[ $stored == "$collection/$song" ]] || fail "the library holds \"$stored\", not \"$collection/$song\""
echo "The library holds the collection \"$collection\" with the song \"$song\"; screenshots in $screenshots."
