/*
 * Checks how stored key and value texts turn into PageSettings. Each case in the table holds a map
 * of stored texts and a function that changes a copy of the defaults into the settings expected.
 * The map goes through a reader into readSettings, and the result is compared field by field. A
 * second test takes its reader from settingsOf without a library and expects plain defaults.
 */
#include "page_settings.h"

#include "library_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vensara {
namespace {

using Stored = std::map<std::string, std::string, std::less<>>;

// The reader holds its own copy of the map, so it stays usable after the argument is gone. A key
// that is absent gives nullopt, which is distinct from a key stored with an empty text. The
// transparent std::less<> of Stored lets find take the string_view as it is.
SettingsReader readerOf(const Stored& stored) {
    return [stored](std::string_view key) -> std::optional<std::string> {
        const auto found = stored.find(key);
        return found != stored.end() ? std::optional(found->second) : std::nullopt;
    };
}

// What a library without settings gives.
PageSettings defaults() {
    // A bare PageSettings is not enough to compare with: readSettings is expected to give an entry
    // for each audio source and each shortcut action, even when nothing is stored.
    PageSettings settings;
    for (const AudioSource source : kAudioSources) {
        settings.sourceRoutes[source] = AudioRoute{};
    }
    // Counts the actions through their numeric values, so they must run from 0 to
    // kShortcutActionCount - 1 without gaps.
    for (int i = 0; i < kShortcutActionCount; ++i) {
        const auto action = static_cast<ShortcutAction>(i);
        settings.shortcutStrokes[action] = defaultStroke(action);
    }
    return settings;
}

// EXPECT rather than ASSERT lets one run report each field that differs. A field added to
// PageSettings goes unchecked until it gets a line here.
void expectSame(const PageSettings& read, const PageSettings& expected) {
    EXPECT_EQ(read.invertZoomWheel, expected.invertZoomWheel);
    EXPECT_EQ(read.followPlayhead, expected.followPlayhead);
    EXPECT_EQ(read.snapToGrid, expected.snapToGrid);
    EXPECT_EQ(read.jumpTarget, expected.jumpTarget);
    EXPECT_EQ(read.midiInputId, expected.midiInputId);
    EXPECT_EQ(read.palette.overrides, expected.palette.overrides);
    EXPECT_EQ(read.sourceRoutes, expected.sourceRoutes);
    EXPECT_EQ(read.shortcutStrokes, expected.shortcutStrokes);
    EXPECT_EQ(read.countInSetting, expected.countInSetting);
    EXPECT_EQ(read.countInEverywhere, expected.countInEverywhere);
}

struct Case {
    const char* what;
    Stored stored;
    // Receives the defaults and changes just what the stored texts should change; an empty body
    // means they must have no effect.
    std::function<void(PageSettings&)> expected;
};

TEST(PageSettings, EveryKeyReadsAsStoredOrAsItsDefault) {
    // Count-in numbers need not match a choice exactly: 3 is expected to give four and 12 to give
    // eight, while 0, 8.5 and lots leave the default.
    const std::vector<Case> cases = {
        {"nothing stored", {}, [](PageSettings&) {}},
        {"flags that are exactly true",
         {{"invert_zoom_wheel", "true"},
          {"follow_playhead", "true"},
          {"snap_to_grid", "true"},
          {"count_in_everywhere", "true"}},
         [](PageSettings& s) {
             s.invertZoomWheel = s.followPlayhead = s.snapToGrid = s.countInEverywhere = true;
         }},
        {"flags in any other text",
         {{"invert_zoom_wheel", "TRUE"},
          {"follow_playhead", "1"},
          {"snap_to_grid", ""},
          {"count_in_everywhere", "yes"}},
         [](PageSettings&) {}},
        {"jump to markers",
         {{"jump_target", "markers"}},
         [](PageSettings& s) { s.jumpTarget = JumpTarget::markers; }},
        {"an unknown jump target", {{"jump_target", "Markers"}}, [](PageSettings&) {}},
        {"a MIDI input", {{"midi_input", "2"}}, [](PageSettings& s) { s.midiInputId = "2"; }},
        {"the MIDI input stored as none", {{"midi_input", ""}}, [](PageSettings& s) { s.midiInputId = ""; }},
        {"count-in 0", {{"count_in_beats", "0"}}, [](PageSettings&) {}},
        {"count-in empty", {{"count_in_beats", ""}}, [](PageSettings&) {}},
        {"count-in 8", {{"count_in_beats", "8"}}, [](PageSettings& s) { s.countInSetting = CountIn::eight; }},
        {"count-in 3", {{"count_in_beats", "3"}}, [](PageSettings& s) { s.countInSetting = CountIn::four; }},
        {"count-in 12",
         {{"count_in_beats", "12"}},
         [](PageSettings& s) { s.countInSetting = CountIn::eight; }},
        {"count-in by name",
         {{"count_in_beats", "twoThenFour"}},
         [](PageSettings& s) { s.countInSetting = CountIn::twoThenFour; }},
        {"count-in garbage", {{"count_in_beats", "lots"}}, [](PageSettings&) {}},
        {"count-in not a whole number", {{"count_in_beats", "8.5"}}, [](PageSettings&) {}},
        {"lane colours, one malformed",
         {{"lane_color.backing", "ff8800"}, {"lane_color.lyrics", "orange"}},
         [](PageSettings& s) { s.palette.overrides.emplace("backing", Colour::fromRgb(0xFF8800)); }},
        {"routes, one malformed",
         {{"route.backing", "usb|2|1"}, {"route.audio", "usb|two|1"}},
         [](PageSettings& s) {
             // The three parts split at the bars fill the route in order. The word two is no
             // number, so the audio route is expected to stay at its default.
             s.sourceRoutes[AudioSource::backing] = {"usb", 2, 1};
         }},
        {"an older library's click output",
         {{"metronome_output", "phones"}},
         [](PageSettings& s) {
             // The old key holds just one name, so the other two values of the click route are
             // expected to be 0 and 2.
             s.sourceRoutes[AudioSource::click] = {"phones", 0, 2};
         }},
        {"shortcuts: one moved, one cleared, one malformed",
         {{"shortcut.addMarker", "100:120"}, {"shortcut.toStart", ""}, {"shortcut.liveMode", "ctrl+enter"}},
         [](PageSettings& s) {
             // In 100:120 the digits before the colon give the three flags, true, false, false,
             // and 120 is the character code of x.
             s.shortcutStrokes[ShortcutAction::addMarker] = KeyStroke{'x', true, false, false};
             s.shortcutStrokes[ShortcutAction::toStart] = std::nullopt;
             s.shortcutStrokes[ShortcutAction::liveMode] = std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so no change carries over into the next one.
        PageSettings expected = defaults();
        c.expected(expected);
        expectSame(readSettings(readerOf(c.stored)), expected);
    }
}

TEST(PageSettings, WithoutALibraryEverySettingIsItsDefault) {
    const SettingsReader read = settingsOf(nullptr);
    EXPECT_EQ(read("midi_input"), std::nullopt);
    expectSame(readSettings(read), defaults());
}

} // namespace
} // namespace vensara
