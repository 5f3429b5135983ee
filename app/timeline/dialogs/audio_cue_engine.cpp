/*
 * Adapts the audio engine to the recorder interface of the audio cue dialog. The engine is only
 * borrowed and may vanish first: then the recording and preview tasks fail with a StateError,
 * while queries and cancelling fall back to neutral results. Takes are deleted through the store,
 * without the engine.
 */
#include "audio_cue_engine.h"

#include "errors.h"

namespace vensara {

EngineAudioCueRecorder::EngineAudioCueRecorder(AudioEngine& engine, AudioStore store)
    : m_engine(&engine)
    , m_store(std::move(store)) {}

EngineAudioCueRecorder::~EngineAudioCueRecorder() {
    // Leaves no callback of this recorder behind in the engine, which can outlive it.
    setOnRecordingStopped({});
}

AudioEngine& EngineAudioCueRecorder::engine() const {
    if (m_engine == nullptr) {
        throw StateError("The audio engine is not ready yet.");
    }
    return *m_engine;
}

std::vector<AudioCueRecorder::Input> EngineAudioCueRecorder::inputs() const {
    std::vector<Input> result;
    // Without an engine the list is empty, which makes the session name the system default as the
    // input.
    if (m_engine != nullptr) {
        for (const AudioDevice& device : m_engine->inputs()) {
            result.push_back({device.id, device.label});
        }
    }
    return result;
}

std::string EngineAudioCueRecorder::inputId() const {
    return m_engine != nullptr ? m_engine->inputId() : std::string("default");
}

QCoro::Task<void> EngineAudioCueRecorder::startRecording() {
    // engine() throws inside the coroutine, so a vanished engine reaches the caller as a failed
    // await, like a failed start.
    QCoro::Task<void> starting = engine().startRecording();
    co_await starting;
}

QCoro::Task<AudioClip> EngineAudioCueRecorder::stopRecording() {
    QCoro::Task<AudioClip> stopping = engine().stopRecording();
    co_return co_await stopping;
}

void EngineAudioCueRecorder::cancelRecording() {
    if (m_engine != nullptr) {
        m_engine->cancelRecording();
    }
}

bool EngineAudioCueRecorder::holdsUnstoredTake() const {
    return m_engine != nullptr && m_engine->holdsUnstoredTake();
}

void EngineAudioCueRecorder::stopPreview() {
    if (m_engine != nullptr) {
        m_engine->stopPreview();
    }
}

QCoro::Task<void> EngineAudioCueRecorder::preview(std::string audioId) {
    QVariantMap request{{QStringLiteral("action"), QStringLiteral("preview")},
                        {QStringLiteral("id"), QString::fromStdString(audioId)}};
    QCoro::Task<QVariant> playing = engine().audio(std::move(request));
    co_await playing;
}

void EngineAudioCueRecorder::setOnRecordingStopped(std::function<void()> callback) {
    if (m_engine == nullptr) {
        return;
    }
    if (callback) {
        // Wrapped in a shared pointer because std::function objects cannot be compared; the
        // pointer serves as the identity checked when clearing.
        m_onStopped = std::make_shared<const std::function<void()>>(std::move(callback));
        m_engine->setOnRecordingStopped(m_onStopped);
        return;
    }
    // Another owner (the page recording a lane) may have installed its own meanwhile: that one stays.
    if (m_onStopped != nullptr && m_engine->onRecordingStopped() == m_onStopped) {
        m_engine->setOnRecordingStopped(nullptr);
    }
    m_onStopped.reset();
}

void EngineAudioCueRecorder::removeTake(const std::string& audioId) {
    m_store.remove(audioId);
}

} // namespace vensara
