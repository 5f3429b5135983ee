#pragma once

#include "audio_engine.h"
#include "manual_audio_loop.h"
#include "stub_engine_control.h"
#include "task_result.h"
#include "utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace vensara::test_support {

// A controller over the stub engine, with its own audio store in a scratch folder and a loop that the test
// drives. Failures reported to the controller's onError and its notifications are collected.
class StubController : public ::testing::Test {
protected:
    void SetUp() override {
        static int made = 0;
        m_folder = std::filesystem::temp_directory_path() /
                   ("vensara-controller-" + std::to_string(getpid()) + "-" + std::to_string(++made));
        std::filesystem::remove_all(m_folder);
        store = AudioStore(m_folder);
        auto loopOwned = std::make_unique<ManualAudioLoop>();
        loop = loopOwned.get();
        engine = std::make_unique<AudioEngine>([this] { return open(); }, store, std::move(loopOwned));
        engine->setOnError(std::make_shared<const std::function<void(const std::string&)>>(
            [this](const std::string& text) { errors.push_back(text); }));
        QObject::connect(engine.get(), &AudioEngine::changed, [this] { ++notifications; });
    }

    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(m_folder);
    }

    // How the controller opens its engine; the stub unless a test says otherwise.
    std::function<std::shared_ptr<NativeAudio>()> open = [] {
        return NativeAudio::open(StubEngine::folder());
    };

    // Starts the controller and forgets what the start called and reported.
    void start() {
        run(engine->initialize());
        ASSERT_TRUE(engine->ready());
        stub.clearCalls();
        errors.clear();
        notifications = 0;
    }

    template <typename T> TaskResult<T> run(QCoro::Task<T> task) {
        std::shared_ptr<TaskResult<T>> result = follow(std::move(task));
        loop->drain();
        EXPECT_TRUE(result->done) << "the task did not finish";
        return *result;
    }

    // The answer of a request that must succeed.
    QVariant send(QVariantMap request) {
        TaskResult<QVariant> result = run(engine->audio(std::move(request)));
        EXPECT_FALSE(result.failure) << *result.failure;
        return result.value.value_or(QVariant());
    }

    // The failure text of a request that must fail.
    std::string failureOf(QVariantMap request) {
        TaskResult<QVariant> result = run(engine->audio(std::move(request)));
        EXPECT_TRUE(result.failure) << "the request succeeded";
        return result.failure.value_or("");
    }

    // Stores a file for the audio id and gives its path as the engine receives it.
    std::string storeAudio(const std::string& id) {
        const std::filesystem::path file = store.file(id).replace_extension(".bin");
        std::ofstream(file) << "audio";
        return platform::utf8FromPath(file);
    }

    static QVariantMap clip(const std::string& id, double time, const std::string& lane = "audio-1",
                            double crop = 0, double heard = 1) {
        return {{"id", QString::fromStdString(id)},
                {"key", QString::fromStdString("cue-" + id)},
                {"lane", QString::fromStdString(lane)},
                {"name", QString::fromStdString("Clip " + id)},
                {"time", time},
                {"crop", crop},
                {"heard", heard}};
    }

    static QVariantMap prepareOf(QVariantList clips) { return {{"action", "prepare"}, {"clips", clips}}; }

    StubEngine stub;
    AudioStore store{std::filesystem::temp_directory_path()};
    ManualAudioLoop* loop = nullptr;
    std::unique_ptr<AudioEngine> engine;
    std::vector<std::string> errors;
    int notifications = 0;

private:
    std::filesystem::path m_folder;
};

inline AudioEngine::Hook hook(std::function<void()> function) {
    return std::make_shared<const std::function<void()>>(std::move(function));
}

} // namespace vensara::test_support
