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
    // The timeline position in ms being heard on the engine's main output, while its transport runs; none
    // otherwise. Just after a start or seek it lies before the requested position while the output has still
    // to reach it. A click setting takes effect further ahead, where the engine renders.
    virtual std::optional<double> heardPositionMs() const = 0;
};

} // namespace vensara
