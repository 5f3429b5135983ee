// Play and preparation through the real engine controller, down to the engine's calls (a stub library
// records them).
#include "audio_engine_link.h"
#include "fake_dialogs.h"
#include "page_audio.h"
#include "page_document.h"
#include "stub_controller.h"
#include "transport_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vensara {
namespace {

using test_support::clipCue;
using test_support::ManualClock;
using Calls = std::vector<std::string>;

// Puts the transport straight over the started controller with no page around it. The tests fill
// the fields themselves and build only the parts they need.
class TransportOverController : public test_support::StubController {
protected:
    void SetUp() override {
        StubController::SetUp();
        start();
        link = std::make_unique<AudioEngineLink>(*engine);
    }
    // Reverse order of building: audio refers to the document and the transport, and the document
    // to the transport. Work still posted on the loop then runs before the controller is taken
    // down.
    void TearDown() override {
        audio.reset();
        document.reset();
        transport.reset();
        loop->drain();
        StubController::TearDown();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<AudioEngineLink> link;
    PageFields fields;
    std::unique_ptr<Transport> transport;
    test_support::FakeDialogs dialogs;
    std::unique_ptr<PageDocument> document;
    std::unique_ptr<PageAudio> audio;
};

TEST_F(TransportOverController, PlayLoadsEveryClipAndSchedulesItOnItsLaneFromThePlayhead) {
    for (const char* id : {"clip-a1", "clip-a2", "clip-b1"}) {
        storeAudio(id);
    }
    fields.cues = {clipCue(EventKind::audio, "a1", 0, "audio-2"),
                   clipCue(EventKind::audio, "a2", 1500, "events"),
                   clipCue(EventKind::backing, "b1", 1000, "backing-1")};
    fields.metronome = true;
    // The engine is told seconds, so 1200 ms appears as 1.2 in the calls below. Clip a1 began at
    // 0, before the playhead, and is still scheduled with its own start; a2 at 1500 ms gives 1.5.
    fields.positionMs = 1200;
    transport = std::make_unique<Transport>(fields, TransportHooks{}, *link, nullptr, clock);
    transport->play();
    // play() leaves work posted on the loop, so nothing is checked until it has run.
    loop->drain();

    ASSERT_TRUE(transport->playing()) << fields.console.statusText();
    EXPECT_EQ(stub.callsOf({"vn_publish"}).size(), 3u);
    // An audio cue outside an audio sublane plays on the first one.
    EXPECT_EQ(stub.callsOf({"vn_schedule", "vn_start"}),
              (Calls{"vn_start 1.2", "vn_schedule 'clip-a1' 'audio-2' 0 1.2 0 2",
                     "vn_schedule 'clip-a2' 'audio-1' 1.5 1.2 0 2",
                     "vn_schedule 'clip-b1' 'backing-1' 1 1.2 0 2"}));
    // Settings may be sent more than once on the way, and the last call is the one that holds.
    EXPECT_EQ(stub.callsOf({"vn_settings"}).back(), "vn_settings 120 1 4 4 0.6");
    EXPECT_EQ(stub.callsOf({"vn_beat_origin"}).back(), "vn_beat_origin 0 0");

    // Leaves only what pause() itself sends to be compared.
    stub.clearCalls();
    transport->pause();
    EXPECT_EQ(stub.callsOf({"vn_stop"}), Calls{"vn_stop"});
}

TEST_F(TransportOverController, AClipThatCannotBeLoadedIsReportedOnTheConsoleOnceWhileItStaysSo) {
    // Only b1 gets a file, so b2 is the clip that cannot be loaded.
    storeAudio("clip-b1");
    fields.cues = {clipCue(EventKind::backing, "b1", 0, "backing-1"),
                   clipCue(EventKind::backing, "b2", 1000, "backing-1")};
    transport = std::make_unique<Transport>(fields, TransportHooks{}, *link, nullptr, clock);
    document =
        std::make_unique<PageDocument>(fields, *transport, nullptr, dialogs, Song{}, PageDocumentHooks{});
    audio = std::make_unique<PageAudio>(fields, *transport, *document, *link, store, dialogs, clock, [] {});
    // Set once audio exists, since the hook comes from it. It carries the controller's errors to
    // the console.
    engine->setOnError(std::make_shared<const std::function<void(const std::string&)>>(audio->errorHook()));
    // The second round meets the same missing file again and must add no second line.
    for (int i = 0; i < 2; ++i) {
        audio->prepareAudio();
        loop->drain();
    }
    const auto& lines = fields.console.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Looks for the sentence within the line, so any text around it does not matter.
    EXPECT_NE(lines.front().text.find("The audio file of \"b2\" is missing."), std::string::npos)
        << lines.front().text;
}

} // namespace
} // namespace vensara
