// Takes, the input monitor and the level readings.
#include "audio_engine.h"
#include "audio_requests.h"

#include "errors.h"

#include <string>

namespace vensara {
namespace {

// The engine's answers for a take that it could not write (miniaudio's result codes).
constexpr int kFileNotCreated = -6;
constexpr int kDiskFull = -18;

std::string notWritten(int answer, const std::string& path) {
    const std::string why = answer == kDiskFull         ? "the disk is full"
                            : answer == kFileNotCreated ? "the file cannot be created"
                                                        : "error " + std::to_string(answer);
    return "Could not write " + path + ": " + why + ".";
}

} // namespace

QVariant AudioEngine::recordStart(const QVariantMap& request) {
    const std::string input = audio_request::text(request, "recordStart", "input");
    m_unstoredTake = false; // the engine drops a kept take for the new one
    if (!m_native->recordStart(audio_request::nativeDeviceId(input))) {
        throw StateError("Could not open the selected input.");
    }
    return true;
}

QVariant AudioEngine::recordStop() {
    // The input stops before anything can fail, so that no failure leaves it recording. A take that is not
    // written stays in the engine, and the next stop tries again.
    m_unstoredTake = false;
    if (m_native->recordHold() < 1) {
        throw StateError("Nothing was recorded.");
    }
    m_unstoredTake = true;
    const ReservedClip reserved = m_audioStore.reserve();
    const int lengthMs = m_native->recordStop(reserved.path);
    if (lengthMs < 0) {
        throw StateError(notWritten(lengthMs, reserved.path));
    }
    m_unstoredTake = false;
    if (m_onRecordingStopped && *m_onRecordingStopped) {
        (*m_onRecordingStopped)();
    }
    return QVariantMap{
        {"id", QString::fromStdString(reserved.id)},
        {"durationMs", lengthMs},
        {"native", true},
    };
}

QCoro::Task<void> AudioEngine::startRecording() {
    QCoro::Task<QVariant> starting =
        audio({{"action", "recordStart"}, {"input", QString::fromStdString(m_inputId)}});
    co_await std::move(starting);
}

QCoro::Task<AudioClip> AudioEngine::stopRecording() {
    QCoro::Task<QVariant> stopping = audio({{"action", "recordStop"}});
    const QVariant stopped = co_await std::move(stopping);
    const QVariantMap answer = stopped.toMap();
    co_return AudioClip{answer.value("id").toString().toStdString(), answer.value("durationMs").toLongLong()};
}

bool AudioEngine::monitorInput(bool on) {
    if (!m_native) {
        return false;
    }
    if (on) {
        return m_native->monitorStart(audio_request::nativeDeviceId(m_inputId));
    }
    m_native->monitorStop();
    return true;
}

bool AudioEngine::inputMonitorRunning() const {
    return m_native && m_native->monitorRunning();
}

double AudioEngine::inputLevel() {
    return m_native ? m_native->inputLevel() : 0.0;
}

double AudioEngine::outputLevel() {
    return m_native ? m_native->outputLevel() : 0.0;
}

} // namespace vensara
