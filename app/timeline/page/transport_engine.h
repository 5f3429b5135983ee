#pragma once

#include "click_settings.h"
#include "sequence.h"
#include "time_units.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>

namespace vensara {

// What the transport asks of the audio engine controller. The controller is lent to the page and outlives it,
// so a step of play that finds its page gone may still reach the controller.
class TransportEngine {
public:
    virtual ~TransportEngine() = default;

    virtual bool ready() const = 0;
    virtual std::optional<std::string> lastError() const = 0;
    // An action request ("mix", "start", "seek"); failures are thrown as VensaraError subclasses.
    virtual QCoro::Task<QVariant> audio(QVariantMap request) = 0;
    virtual QCoro::Task<QVariant> prepare(CueList cues) = 0;
    // Does nothing while the controller is not ready.
    virtual QCoro::Task<void> settings(ClickSettings click) = 0;
    // "stop" when ready, not waited for.
    virtual void stopAudio() = 0;
    // The timeline position in ms up to which the engine has rendered its output, while its transport runs;
    // none otherwise. The click follows that position, not the one being heard. Just after a start or seek it
    // lies before the requested position while the output has still to reach it.
    virtual std::optional<double> renderedPositionMs() const = 0;
};

} // namespace vensara
