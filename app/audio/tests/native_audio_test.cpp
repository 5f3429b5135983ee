/*
 * Drives NativeAudio through a symbol lookup that hands out a stub engine's functions. A typical
 * test scripts an answer or adds devices, calls the binding, then checks the value that came back
 * or the calls the stub recorded. The fixture's lookup also counts the names asked for and can
 * hide some, which the tests of lazy binding rely on. Two tests leave the fixture's lookup aside:
 * one opens engine libraries from folders on disk, the other compares the executable's folder with
 * what the operating system reports.
 */
#include "native_audio.h"
#include "stub_engine_control.h"

#include "errors.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vensara {
namespace {

using test_support::StubEngine;

class NativeAudioBinding : public ::testing::Test {
protected:
    StubEngine stub;
    std::map<std::string, int> lookups;
    std::set<std::string> hidden;
    // The lookup captures this and uses the three members above. Members are built in order and
    // destroyed in reverse, so native has to stay last for them to exist as long as it does.
    NativeAudio native{[this](const char* name) -> void* {
        // Counted before the hidden check, so a lookup that finds nothing counts as well.
        ++lookups[name];
        return hidden.contains(name) ? nullptr : stub.symbol(name);
    }};
};

TEST_F(NativeAudioBinding, LooksEachExportUpByNameOnceAtItsFirstUse) {
    EXPECT_TRUE(lookups.empty()) << "nothing is looked up before it is used";
    // The second round repeats every call. A binding that looked a name up again instead of
    // keeping the function it found would bring its count to 2 or more.
    for (int round = 0; round < 2; ++round) {
        native.init();
        native.restart();
        native.devices(true);
        native.devices(false);
        native.load("a", "/a.wav");
        native.fileMs("/a.wav");
        native.publish("a", native.decoder().decode("/a.wav"));
        native.unload("a");
        native.durationMs("a");
        native.peaks("a", 4);
        native.laneGain("audio-1", 0.5);
        native.routeLane("audio-1", "", 0, 2);
        native.routeMetronome("", 0, 2);
        native.settings(120, true, 4, 4, 0.6);
        native.clickVoice(false);
        native.beatOrigin(0, 0);
        native.start(0);
        native.stop();
        native.schedule("a", "audio-1", 0, 0, 0, 0);
        native.position();
        native.preview("a");
        native.previewStop();
        native.recordStart("");
        native.recordStop("/take.bin");
        native.recordCancel();
        native.outputsRunning();
        native.outputLevel();
        native.monitorRunning();
        native.monitorStart("");
        native.monitorStop();
        native.inputLevel();
        native.shutdown();
    }
    // Has to be an output: vn_device_channels is not asked for inputs, so an input device would
    // leave that name out of the set.
    stub.addDevice(true, "out", "Out");
    native.devices(true); // the per-device exports, now that there is a device

    const std::set<std::string> expected = {
        "vn_init",
        "vn_restart",
        "vn_shutdown",
        "vn_refresh_devices",
        "vn_device_count",
        "vn_device_id",
        "vn_device_name",
        "vn_device_is_default",
        "vn_device_channels",
        "vn_load",
        "vn_file_ms",
        "vn_decode",
        "vn_decoded_free",
        "vn_publish",
        "vn_unload",
        "vn_duration_ms",
        "vn_peaks",
        "vn_lane_gain",
        "vn_lane_route",
        "vn_metronome_route",
        "vn_settings",
        "vn_click_voice",
        "vn_beat_origin",
        "vn_start",
        "vn_stop",
        "vn_schedule",
        "vn_position",
        "vn_preview",
        "vn_preview_stop",
        "vn_record_start",
        "vn_record_stop",
        "vn_record_cancel",
        "vn_outputs_running",
        "vn_output_level",
        "vn_monitor_running",
        "vn_monitor_start",
        "vn_monitor_stop",
        "vn_input_level",
    };
    std::set<std::string> looked;
    // A count of 1 holds even for vn_device_count, although devices() has run five times by now:
    // twice in each round and once after them.
    for (const auto& [name, count] : lookups) {
        looked.insert(name);
        EXPECT_EQ(count, 1) << name;
    }
    // Comparing whole sets fails in both directions: for a listed export that was not looked up,
    // and for one looked up but not listed. An export added to the binding needs a call above and
    // an entry in the list.
    EXPECT_EQ(looked, expected);
}

TEST_F(NativeAudioBinding, MissingExportIsAClearErrorAndIsLookedUpAgainNextTime) {
    hidden.insert("vn_preview");
    try {
        native.preview("a");
        FAIL() << "a missing export must fail";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.textForm(),
                  "Invalid argument(s): The audio engine library has no function vn_preview.");
    }
    // The same NativeAudio must now succeed, which shows that a failed lookup is not remembered.
    // The count is 2: one lookup that gave null and one that found the function.
    hidden.clear();
    EXPECT_TRUE(native.preview("a"));
    EXPECT_EQ(lookups["vn_preview"], 2);
}

TEST_F(NativeAudioBinding, OpenKeepsOneInstancePerLibraryAndNothingForAMissingOne) {
    EXPECT_EQ(NativeAudio::open(StubEngine::folder()), NativeAudio::open(StubEngine::folder()));

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vensara-engine-" + std::to_string(getpid()));
    // The process id keeps test processes that run at the same time apart, but ids are reused. A
    // folder left by an earlier process could already hold the library, and the open below would
    // then not give null.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(NativeAudio::open(folder), nullptr);
    // Nothing was kept for the missing library: once it is there, it loads.
    std::filesystem::copy_file(StubEngine::folder() / engineLibraryName(), folder / engineLibraryName());
    EXPECT_NE(NativeAudio::open(folder), nullptr);
    // Windows keeps the file of a loaded library, and the binding never unloads one: there the folder stays
    // in the temporary folder.
    std::error_code kept;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(folder, kept);
}

TEST(EngineLibraryFolder, IsTheRunningExecutablesFolder) {
    // QCoreApplication takes argc by reference and keeps using argc and argv, so both are locals
    // that outlive it.
    int argc = 1;
    char name[] = "native_audio_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    // A null module means the running executable, and a result of 0 means the call failed.
    ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    EXPECT_EQ(executableFolder(), std::filesystem::path(self).parent_path());
#else
    EXPECT_EQ(executableFolder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
#endif
}

TEST_F(NativeAudioBinding, NativeResultsBecomeFlagsAndNumbers) {
    // One row scripts one export's answer and names the binding call that reads it. Results are
    // compared as double so that flags, counts and levels fit one table, with true as 1 and false
    // as 0.
    struct Case {
        const char* function;
        double answer;
        std::function<double(NativeAudio&)> call;
        double expected;
    };
    // For load and publish an answer of 0 is success and a negative one is failure. The running
    // queries are true for exactly 1, so 2 and -1 both give false. Durations, positions, levels
    // and the result of recordStop pass through unchanged, negative values included.
    const Case cases[] = {
        {"vn_load", 0, [](NativeAudio& n) { return double(n.load("a", "/a")); }, 1},
        {"vn_load", -1, [](NativeAudio& n) { return double(n.load("a", "/a")); }, 0},
        {"vn_load", -17, [](NativeAudio& n) { return double(n.load("a", "/a")); }, 0}, // a decoder's code
        {"vn_decode", -17, [](NativeAudio& n) { return double(bool(n.decoder().decode("/a"))); }, 0},
        {"vn_publish", -1, [](NativeAudio& n) { return double(n.publish("a", n.decoder().decode("/a"))); },
         0},
        {"vn_publish", 0, [](NativeAudio& n) { return double(n.publish("a", n.decoder().decode("/a"))); }, 1},
        {"vn_init", -1, [](NativeAudio& n) { return double(n.init()); }, 0},
        {"vn_outputs_running", 1, [](NativeAudio& n) { return double(n.outputsRunning()); }, 1},
        {"vn_outputs_running", 2, [](NativeAudio& n) { return double(n.outputsRunning()); }, 0},
        {"vn_outputs_running", -1, [](NativeAudio& n) { return double(n.outputsRunning()); }, 0},
        {"vn_monitor_running", 1, [](NativeAudio& n) { return double(n.monitorRunning()); }, 1},
        {"vn_monitor_running", 0, [](NativeAudio& n) { return double(n.monitorRunning()); }, 0},
        {"vn_record_stop", -5, [](NativeAudio& n) { return double(n.recordStop("/t.bin")); }, -5},
        {"vn_duration_ms", -1, [](NativeAudio& n) { return double(n.durationMs("a")); }, -1},
        {"vn_position", 12.25, [](NativeAudio& n) { return n.position(); }, 12.25},
        {"vn_input_level", 0.5, [](NativeAudio& n) { return n.inputLevel(); }, 0.5},
    };
    for (const Case& c : cases) {
        // Without the reset, the -17 scripted for vn_decode would still stand when the vn_publish
        // rows decode.
        stub.reset();
        stub.answer(c.function, c.answer);
        EXPECT_EQ(c.call(native), c.expected) << c.function << " answering " << c.answer;
    }
}

// The stub writes a call as the export's name followed by its arguments, with text in quotes.
// Flags arrive as 1 or 0, and lane names as UTF-8 bytes: the ä becomes C3 A4 and the note sign E2
// 99 AA.
TEST_F(NativeAudioBinding, ArgumentsArriveAsTheEngineDeclaresThem) {
    native.settings(96.5, true, 3, 8, 0.6);
    native.settings(120, false, 4, 4, 1);
    native.clickVoice(true);
    native.beatOrigin(1.5, 7);
    native.laneGain("Bässe ♪", 0.25);
    native.schedule("clip", "audio-2", 1.5, 0.5, 0.25, 2);
    // A float of 0.6 prints as 0.6 only when it is the float nearest to 0.6.
    EXPECT_EQ(stub.calls(), (std::vector<std::string>{
                                "vn_settings 96.5 1 3 8 0.6",
                                "vn_settings 120 0 4 4 1",
                                "vn_click_voice 1",
                                "vn_beat_origin 1.5 7",
                                "vn_lane_gain 'B\xC3\xA4sse \xE2\x99\xAA' 0.25",
                                "vn_schedule 'clip' 'audio-2' 1.5 0.5 0.25 2",
                            }));
}

TEST_F(NativeAudioBinding, DevicesComeInTheLibrarysOrderWithOutputChannelsOnly) {
    stub.addDevice(true, "o1", "Speakers", true, 2);
    stub.addDevice(true, "o2", "Interface", false, 8);
    stub.addDevice(false, "i1", "Mic", false, 1);
    EXPECT_EQ(native.devices(true),
              (std::vector<NativeDevice>{{"o1", "Speakers", true, 2}, {"o2", "Interface", false, 8}}));
    stub.clearCalls();
    // The microphone was added with 1 channel but is reported with 2, because the binding does not
    // ask for an input's channels and fills in 2.
    EXPECT_EQ(native.devices(false), (std::vector<NativeDevice>{{"i1", "Mic", false, 2}}));
    EXPECT_TRUE(stub.callsOf({"vn_device_channels"}).empty()) << "inputs never ask for channels";
    // With one input, the count is asked before entry 0 and again before entry 1, where the loop
    // ends.
    EXPECT_EQ(stub.callsOf({"vn_device_count"}).size(), 2u) << "the count is asked again before every entry";

    // A failed refresh ends the listing at once: the result is empty and not even the count is
    // asked, although the stub still has its devices.
    stub.answer("vn_refresh_devices", -1);
    stub.clearCalls();
    EXPECT_TRUE(native.devices(true).empty());
    EXPECT_EQ(stub.calls(), std::vector<std::string>{"vn_refresh_devices"});
}

TEST_F(NativeAudioBinding, DeviceTextThatIsNotUtf8IsAFormatError) {
    // The byte FF cannot occur anywhere in UTF-8.
    stub.addDevice(false, "i1", "Mic \xFF");
    EXPECT_THROW(native.devices(false), FormatError);
}

TEST_F(NativeAudioBinding, PeaksGiveMinimumAndMaximumPerBucketOrNone) {
    // Bucket b has its minimum at index 2b and its maximum at 2b + 1, so 300 buckets give 600
    // values and the last bucket, 299, sits at 598 and 599. The stub answers -b and b, which makes
    // a swapped pair or a shifted index show.
    const std::optional<std::vector<float>> peaks = native.peaks("a", 300);
    ASSERT_TRUE(peaks);
    ASSERT_EQ(peaks->size(), 600u);
    EXPECT_EQ((*peaks)[2 * 299], -299.0f);
    EXPECT_EQ((*peaks)[2 * 299 + 1], 299.0f);
    // Scripted for this one clip id. A negative answer gives no value at all rather than an empty
    // list.
    stub.answer("vn_peaks", "missing", -1);
    EXPECT_FALSE(native.peaks("missing", 300));
}

} // namespace
} // namespace vensara
