// Takes, the input monitor and the level readings.
#include "audio_engine.h"
#include "audio_requests.h"

#include "errors.h"

namespace vensara {
QVariant AudioEngine::recordStart(const QVariantMap& request) {
    const std::string input = audio_request::text(request, "recordStart", "input");
    if (!m_native->recordStart(audio_request::nativeDeviceId(input))) {
        throw StateError("Could not open the selected input.");
    }
    return true;
}

QVariant AudioEngine::recordStop() {
    const ReservedClip reserved = m_audioStore.reserve();
    const int lengthMs = m_native->recordStop(reserved.path);
    if (lengthMs < 1) {
        throw StateError("Nothing was recorded.");
    }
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
