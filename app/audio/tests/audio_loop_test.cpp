// The controller on the Qt event loop, as the application runs it.
#include "audio_engine.h"
#include "audio_loop.h"
#include "run_until.h"
#include "stub_engine_control.h"
#include "task_result.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::runUntil;

// QCoreApplication keeps referring to the argument count and list it is given, so they are members
// declared before it and are destroyed after it.
class QtAudioLoop : public ::testing::Test {
protected:
    int m_argc = 1;
    char m_name[16] = "audio_loop_test";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_application{m_argc, m_argv};
};

// Posted work has to wait for the event loop even though it is posted on the loop's own thread.
TEST_F(QtAudioLoop, PostedWorkRunsLaterAndTheTimerRepeatsUntilStopped) {
    const std::unique_ptr<AudioLoop> loop = makeQtAudioLoop();
    bool posted = false;
    loop->post([&] { posted = true; });
    EXPECT_FALSE(posted) << "never inside the call";
    int ticks = 0;
    loop->startRepeating(1ms, [&] { ++ticks; });
    ASSERT_TRUE(runUntil([&] { return posted && ticks >= 3; }));
    loop->stopRepeating();
    const int stoppedAt = ticks;
    // Twenty milliseconds is room for many 1 ms periods, so a timer that was still running would
    // show.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ticks, stoppedAt);
}

// Here real Qt events resume the tasks, so each step is waited for before the next.
TEST_F(QtAudioLoop, ControllerStartsFromTheEngineFolderAndPreparesOnTheLoop) {
    // Declared before the controller, so it is destroyed after it.
    test_support::StubEngine stub;
    AudioEngine engine(test_support::StubEngine::folder());
    auto started = test_support::follow(engine.initialize());
    ASSERT_TRUE(runUntil([&] { return started->done; }));
    ASSERT_TRUE(engine.ready());
    auto prepared = test_support::follow(engine.prepare(CueList{}));
    ASSERT_TRUE(runUntil([&] { return prepared->done; }));
    EXPECT_EQ(prepared->value, true);
    // The close is waited for, so that no task still needs the controller when it leaves scope.
    auto closed = test_support::follow(engine.close());
    EXPECT_TRUE(runUntil([&] { return closed->done; }));
    EXPECT_EQ(stub.callsOf({"vn_shutdown"}).size(), 1u);
}

} // namespace
} // namespace vensara
