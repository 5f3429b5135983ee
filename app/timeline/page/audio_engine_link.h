#pragma once

#include "transport_engine.h"

namespace vensara {

class AudioEngine;

// The transport's view of the process's audio engine controller.
class AudioEngineLink final : public TransportEngine {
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

private:
    AudioEngine& m_engine;
};

} // namespace vensara
