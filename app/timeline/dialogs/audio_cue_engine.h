// The audio cue dialog's recorder over the audio engine controller that the page lends it.
#pragma once

#include "audio_cue_session.h"
#include "audio_engine.h"

#include <QPointer>

namespace vensara {

class EngineAudioCueRecorder : public AudioCueRecorder {
public:
    // `store` is the folder that the engine's takes are written to.
    EngineAudioCueRecorder(AudioEngine& engine, AudioStore store);
    ~EngineAudioCueRecorder() override;

    std::vector<Input> inputs() const override;
    std::string inputId() const override;
    QCoro::Task<void> startRecording() override;
    QCoro::Task<AudioClip> stopRecording() override;
    void cancelRecording() override;
    void stopPreview() override;
    QCoro::Task<void> preview(std::string audioId) override;
    void setOnRecordingStopped(std::function<void()> callback) override;
    void removeTake(const std::string& audioId) override;
    bool holdsUnstoredTake() const override;

private:
    // The engine, unless it went before the dialog: then every take fails as an engine that is not ready.
    AudioEngine& engine() const;

    QPointer<AudioEngine> m_engine;
    AudioStore m_store;
    AudioEngine::Hook m_onStopped;
};

} // namespace vensara
