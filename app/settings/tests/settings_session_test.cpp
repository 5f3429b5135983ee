// The settings dialog's fields and changes without a window: the shortcut capture, the count-in setting,
// where each source plays, and what a change that cannot be stored does.
#include "errors.h"
#include "settings_routing.h"
#include "settings_session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vensara {
namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;
using Stored = std::map<std::string, std::string, std::less<>>;

// Feeds a SettingsSession from a map and records what comes back: each stored key and value in
// `writes`, each hook call in `hooks`. Both callbacks hold `this`, so a Session has to stay where
// it was built; a copy's session would go on recording into the original. The two records are
// declared before `session` so that they exist before the callbacks can run and outlive them.
struct Session {
    Writes writes;
    int hooks = 0;
    SettingsSession session;

    explicit Session(Stored stored = {})
        : session(
              SettingsFields::read([stored](std::string_view key) -> std::optional<std::string> {
                  // A missing key must come back as nullopt and not as empty text: the fields read
                  // the two apart, since an empty shortcut text means the key was taken away. The
                  // map's `std::less<>` lets the string_view be looked up without building a
                  // string.
                  const auto found = stored.find(key);
                  return found == stored.end() ? std::nullopt : std::optional(found->second);
              }),
              [this](const SettingsWrites& made) { writes.insert(writes.end(), made.begin(), made.end()); },
              [this] { ++hooks; }) {}
};

KeyDown press(std::int64_t key, bool ctrl = false) {
    return {.key = key, .ctrl = ctrl};
}

// Every case starts from a fresh Session with nothing stored, so the strokes in effect are the
// defaults, M for addMarker and E for addEvent, and no case sees the changes of another.
TEST(SettingsCapture, EachKeyWhileCapturingAddMarker) {
    const KeyStroke e{'e'};
    const KeyStroke m{'m'};
    struct Case {
        const char* what;
        KeyDown press;
        Writes writes;
        int hooks;
        bool stillCapturing;
        std::optional<KeyStroke> addMarker;
        std::optional<KeyStroke> addEvent;
    };
    // In the stored text the number after the colon is the key's character code, 109 for m and 101
    // for e, and Ctrl turns the first digit from 0 to 1. Taking E from addEvent makes two writes,
    // the loser's emptied first, yet calls the hook once. Pressing M again is still written,
    // although the stroke stays the same.
    const Case cases[] = {
        {"Escape leaves it alone", press(keys::kEscape), {}, 0, false, m, e},
        {"Backspace takes the key away",
         press(keys::kBackspace),
         {{"shortcut.addMarker", ""}},
         1,
         false,
         std::nullopt,
         e},
        {"Ctrl alone is no stroke", press(keys::kControlLeft, true), {}, 0, true, m, e},
        {"Ctrl+M is a new stroke",
         press('m', true),
         {{"shortcut.addMarker", "100:109"}},
         1,
         false,
         KeyStroke{'m', true},
         e},
        {"E is addEvent's: taken from it",
         press('e'),
         {{"shortcut.addEvent", ""}, {"shortcut.addMarker", "000:101"}},
         1,
         false,
         e,
         std::nullopt},
        {"M again is its own stroke", press('m'), {{"shortcut.addMarker", "000:109"}}, 1, false, m, e},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.session.tapShortcut(ShortcutAction::addMarker);
        // The press is consumed in every case, even by Escape and a lone Ctrl, so that a key meant
        // for the capture does not also act elsewhere.
        EXPECT_TRUE(s.session.capture(c.press));
        EXPECT_EQ(s.writes, c.writes);
        EXPECT_EQ(s.hooks, c.hooks);
        // Only the lone Ctrl leaves the capture running, because the key that completes the stroke
        // is still to come.
        EXPECT_EQ(s.session.capturing().has_value(), c.stillCapturing);
        EXPECT_EQ(s.session.fields().shortcuts.at(ShortcutAction::addMarker), c.addMarker);
        EXPECT_EQ(s.session.fields().shortcuts.at(ShortcutAction::addEvent), c.addEvent);
    }
}

// Only one row captures at a time, and moving or ending the capture is no change: neither a write
// nor a hook call may come from the taps alone.
TEST(SettingsCapture, KeysPassWhileNoRowCaptures) {
    Session s;
    EXPECT_FALSE(s.session.capture(press(keys::kEscape)));
    s.session.tapShortcut(ShortcutAction::addLyric);
    s.session.tapShortcut(ShortcutAction::toStart);
    EXPECT_EQ(s.session.capturing(), ShortcutAction::toStart) << "tapping another row moves the capture";
    s.session.tapShortcut(ShortcutAction::toStart);
    EXPECT_EQ(s.session.capturing(), std::nullopt) << "tapping the capturing row ends it";
    EXPECT_FALSE(s.session.capture(press('x')));
    EXPECT_EQ(s.writes, Writes{});
    EXPECT_EQ(s.hooks, 0);
}

TEST(SettingsCountIn, StoredTextsReadBackAsTheirStyles) {
    // Both numbers and names are accepted. A number need not match a style exactly: 12 reads as
    // eight and 5 as four, while 0 means no count-in. A name has to match as a whole, so "eight
    // beats" gives none instead of eight.
    const std::pair<std::optional<std::string>, std::optional<CountIn>> cases[] = {
        {"8", CountIn::eight},
        {"12", CountIn::eight},
        {"5", CountIn::four},
        {"0", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"eight", CountIn::eight},
        {"twoThenFour", CountIn::twoThenFour},
        {"eight beats", std::nullopt},
    };
    for (const auto& [text, style] : cases) {
        SCOPED_TRACE(text.value_or("(absent)"));
        // The absent case passes an empty map, which keeps it distinct from the case whose key is
        // present with empty text.
        EXPECT_EQ(Session(text ? Stored{{"count_in_beats", *text}} : Stored{}).session.fields().countInStyle,
                  style);
    }
}

TEST(SettingsCountIn, EachChoiceIsStoredByNameAndNoneAsZero) {
    const std::pair<std::optional<CountIn>, std::string> cases[] = {
        {std::nullopt, "0"},
        {CountIn::four, "four"},
        {CountIn::eight, "eight"},
        {CountIn::twoThenFour, "twoThenFour"},
    };
    for (const auto& [style, stored] : cases) {
        SCOPED_TRACE(stored);
        // The everywhere setting starts as true so that a setCountIn that cleared it would show;
        // the single expected write also proves that its key is not stored again.
        Session s(Stored{{"count_in_everywhere", "true"}});
        s.session.setCountIn(style);
        EXPECT_EQ(s.writes, (Writes{{"count_in_beats", stored}}));
        // A second session reads the text just written, which ties the writing side to the reading
        // side: "0" has to come back as no style, and each name as its own.
        EXPECT_EQ(Session(Stored{{"count_in_beats", stored}}).session.fields().countInStyle, style)
            << "reads back";
        EXPECT_TRUE(s.session.fields().countInEverywhere) << "everywhere keeps its value";
    }
}

TEST(SettingsRouting, TheMainDeviceIsTheChosenThenTheDefaultThenTheFirst) {
    // B and C are both marked as default. "c" picks C by id before any mark counts, whereas
    // "default" matches no id here and falls to the first marked device, B.
    const std::vector<AudioDevice> outputs{{"a", "A", false, 2}, {"b", "B", true, 2}, {"c", "C", true, 2}};
    EXPECT_EQ(mainDevice(outputs, "c"), &outputs[2]);
    EXPECT_EQ(mainDevice(outputs, "default"), &outputs[1]);
    const std::vector<AudioDevice> plain{{"a", "A", false, 2}, {"b", "B", false, 2}};
    // With neither a matching id nor a marked device the first output is taken; only an empty list
    // gives null. The checks compare addresses because the result points into the caller's vector,
    // which must outlive it.
    EXPECT_EQ(mainDevice(plain, "gone"), &plain[0]);
    EXPECT_EQ(mainDevice({}, "a"), nullptr);
}

TEST(SettingsRouting, AnUnmovedSourcePlaysOnTheMainDevicesFirstOutlet) {
    struct Case {
        int channels;
        std::vector<std::string> outlets;
        std::string first;
    };
    // One channel offers the same outlets as two. From five channels come the pairs 1/2 and 3/4
    // and then every single channel; the fifth has no partner and appears only alone.
    const Case cases[] = {
        {1, {"ST", "L", "R"}, "ST"},
        {2, {"ST", "L", "R"}, "ST"},
        {5, {"1/2", "3/4", "1", "2", "3", "4", "5"}, "1/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::vector<AudioDevice> outputs{{"out", "Out", false, c.channels}};
        const AudioDevice* main = mainDevice(outputs, "default");
        // Stops the test here on a mismatch, since the next loop dereferences `main`.
        ASSERT_EQ(main, &outputs[0]);
        std::vector<std::string> labels;
        std::string marked;
        for (const Outlet& outlet : outletsFor(main->id, main->channels)) {
            labels.push_back(outlet.label);
            if (outlet.route == whereItPlays(AudioRoute{}, main)) {
                // Labels are appended, not assigned, so a second matching outlet would give a
                // longer text such as "STL" and fail the comparison, and no match would leave it
                // empty.
                marked += outlet.label;
            }
        }
        EXPECT_EQ(labels, c.outlets);
        EXPECT_EQ(marked, c.first) << "exactly one outlet is marked";
    }
    // The route names the device "out" while the main device is "other", so a result that followed
    // the main device would differ.
    const AudioRoute moved{"out", 2, 1};
    const AudioDevice device{"other", "Other", true, 2};
    EXPECT_EQ(whereItPlays(moved, &device), moved) << "a moved source stays where it was sent";
    EXPECT_EQ(whereItPlays(AudioRoute{}, nullptr), AudioRoute{}) << "without outputs";
}

TEST(SettingsSession, WithoutALibraryEveryChangeReachesTheHookAndNothingIsStored) {
    int hooks = 0;
    const SettingsFields nothingStored =
        SettingsFields::read([](std::string_view) { return std::optional<std::string>(); });
    // The empty second argument stands for having no library: the session has to work without a
    // store function to call.
    SettingsSession session(nothingStored, {}, [&hooks] { ++hooks; });
    session.setLaneColour("audio", Colour::fromRgb(0xff665f));
    session.send(AudioSource::click, {"out", 0, 1});
    session.tapShortcut(ShortcutAction::liveMode);
    session.capture(press('l'));
    // Four calls but three changes: the colour, the route and the captured stroke. The tap on the
    // shortcut row only starts the capture.
    EXPECT_EQ(hooks, 3);
    // The colour was set for "audio" and is read through the sublane "audio-2", which takes it
    // from its section.
    EXPECT_EQ(session.fields().palette.of("audio-2"), Colour::fromRgb(0xff665f));
    EXPECT_EQ(session.fields().routing.at(AudioSource::click), (AudioRoute{"out", 0, 1}));
    EXPECT_EQ(session.fields().shortcuts.at(ShortcutAction::liveMode), KeyStroke{'l'});
    // L now belongs to liveMode, so addLyric must be left without a stroke.
    EXPECT_EQ(session.fields().shortcuts.at(ShortcutAction::addLyric), std::nullopt);
    EXPECT_EQ(session.failure(), std::nullopt);
}

// The store refuses the first change and accepts the second, so one session shows both how a
// failure is reported and how it is cleared.
TEST(SettingsSession, AChangeThatCannotBeStoredIsReportedAndCallsNoHook) {
    bool refuse = true;
    int hooks = 0;
    Writes writes;
    SettingsSession session(
        SettingsFields{},
        [&](const SettingsWrites& made) {
            if (refuse) {
                // The session must catch this itself; the "Bad state: " in the expected message is
                // not part of the text thrown here.
                throw StateError("The library is read-only.");
            }
            writes.insert(writes.end(), made.begin(), made.end());
        },
        [&hooks] { ++hooks; });
    session.setFlag(SettingsFlag::snapToGrid, true);
    EXPECT_EQ(session.failure(), "Could not save your changes: Bad state: The library is read-only.");
    EXPECT_EQ(hooks, 0);
    EXPECT_TRUE(session.flag(SettingsFlag::snapToGrid)) << "the row shows what was chosen";

    refuse = false;
    session.setAblyKey("  app.key:secret \t");
    EXPECT_EQ(session.failure(), std::nullopt);
    EXPECT_EQ(hooks, 1);
    // Only the key is written: the refused snapToGrid change is not sent again with the next one.
    // The spaces and the tab are trimmed for the store alone.
    EXPECT_EQ(writes, (Writes{{"ably_key", "app.key:secret"}}));
    EXPECT_EQ(session.fields().ablyKey, "  app.key:secret \t") << "the field keeps what was typed";
}

} // namespace
} // namespace vensara
