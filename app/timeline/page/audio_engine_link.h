/*
 * Adapts an AudioEngine to the PageEngine interface, so that the page depends on the interface
 * alone. Calls go straight through to the engine, and the only state held here is the
 * recording-stopped hook, which is needed to take back that hook and no other.
 */
#pragma once

#include "audio_engine.h"
#include "page_engine.h"

namespace vensara {

// The page's view of the process's audio engine controller.
class AudioEngineLink final : public PageEngine {
public:
    explicit AudioEngineLink(AudioEngine& engine)
        : m_engine(engine) {}

    bool ready() const override;
    std::optional<std::string> lastError() const override;
    QCoro::Task<QVariant> audio(QVariantMap request) override;
    QCoro::Task<QVariant> prepare(CueList cues) override;
    QCoro::Task<void> settings(ClickSettings click) override;
    void stopAudio() override;
    std::optional<double> heardPositionMs() const override;
    QCoro::Task<void> route(std::string lane, AudioRoute route) override;
    std::optional<std::vector<float>> peaks(const std::string& audioId, int count) override;
    QCoro::Task<void> startRecording() override;
    QCoro::Task<AudioClip> stopRecording() override;
    void cancelRecording() override;
    bool holdsUnstoredTake() const override;
    void setRecordingStopped(std::function<void()> stopped) override;
    void clearRecordingStopped() override;
    QCoro::Task<void> offUiThread(std::function<void()> work) override {
        return m_engine.offLoop(std::move(work));
    }
    void initialize() override;
    // No copy is kept here, unlike the recording hook: whoever installs it must hold on to the
    // same pointer and pass it to `clearOnReady`, or the removal does nothing.
    void setOnReady(Hook ready) override { m_engine.setOnReady(std::move(ready)); }
    void clearOnReady(const Hook& own) override;
    void setOnRecovered(Hook recovered) override { m_engine.setOnRecovered(std::move(recovered)); }
    void setOnError(ErrorHook failed) override { m_engine.setOnError(std::move(failed)); }
    void clearOnError(const ErrorHook& own) override;
    std::unique_ptr<Listening> listen(std::function<void()> changed) override;

private:
    // Not owned, so the engine must outlive this link.
    AudioEngine& m_engine;
    // Null until `setRecordingStopped` is called and again after `clearRecordingStopped`.
    AudioEngine::Hook m_recordingStopped;
};

} // namespace vensara
