#include "audio_engine_link.h"

#include "audio_engine.h"

namespace vensara {

bool AudioEngineLink::ready() const {
    return m_engine.ready();
}

std::optional<std::string> AudioEngineLink::lastError() const {
    return m_engine.lastError();
}

QCoro::Task<QVariant> AudioEngineLink::audio(QVariantMap request) {
    return m_engine.audio(std::move(request));
}

QCoro::Task<QVariant> AudioEngineLink::prepare(CueList cues) {
    return m_engine.prepare(std::move(cues));
}

QCoro::Task<void> AudioEngineLink::settings(ClickSettings click) {
    return m_engine.settings(click);
}

void AudioEngineLink::stopAudio() {
    m_engine.stopAudio();
}

std::optional<double> AudioEngineLink::heardPositionMs() const {
    if (!m_engine.ready() || !m_engine.playing() || !m_engine.native()) {
        return std::nullopt;
    }
    return m_engine.native()->position() * 1000.0;
}

} // namespace vensara
