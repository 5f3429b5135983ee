// The library screen's texts: lengths, export file names and what export and import say.
#include "library_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vensara {
namespace {

// Runs tables of inputs against the functions that word the library screen, comparing whole
// strings so that spacing, quotes and plurals count. Minutes are never carried into hours: 3661999
// ms is 3661 whole seconds, shown as 61:01. A failing row prints its input where the check streams
// it.
TEST(LibraryTexts, DurationLabelTruncatesToWholeSeconds) {
    const std::vector<std::pair<Ms, std::string>> cases = {
        {0, "0:00"},       {999, "0:00"},      {59999, "0:59"},    {61000, "1:01"},
        {600000, "10:00"}, {3600000, "60:00"}, {3661999, "61:01"},
    };
    for (const auto& [ms, label] : cases) {
        EXPECT_EQ(durationLabel(ms), label) << ms;
    }
}

// Outer spaces go but inner ones stay, and each reserved character becomes its own dash, so nine
// in a row give nine dashes. A name with nothing left after trimming falls back to "song".
TEST(LibraryTexts, FileSafeReplacesOnlyWindowsReservedCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Intro Song", "Intro Song"},
        {"a\\b/c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
        {"\\/:*?\"<>|", "---------"},
        {"  /Intro/  ", "-Intro-"},
        {"   ", "song"},
        {"", "song"},
        {"Ünïcødé 曲 v1.2", "Ünïcødé 曲 v1.2"},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(fileSafe(name), safe) << name;
    }
}

// The singular "file" is for exactly one, so zero takes the plural; missing cues are counted apart
// from exported files.
TEST(LibraryTexts, ExportNoticeCountsFilesAndNamesMissingCues) {
    struct Case {
        PackedSong packed;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {{0, {}}, "Exported “Intro Song” with 0 audio files."},
        {{1, {}}, "Exported “Intro Song” with 1 audio file."},
        {{2, {"Verse"}}, "Exported “Intro Song” with 2 audio files — 1 could not be found: Verse."},
        {{1, {"Verse", "Chorus"}},
         "Exported “Intro Song” with 1 audio file — 2 could not be found: Verse, Chorus."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exportNotice("Intro Song", c.packed), c.notice);
    }
    EXPECT_EQ(importNotice("Intro Song"), "Imported “Intro Song”.");
}

} // namespace
} // namespace vensara
