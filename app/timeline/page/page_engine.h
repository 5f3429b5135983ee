#pragma once

#include "audio_store.h"
#include "routing.h"
#include "transport_engine.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

// What the page's audio link asks of the engine controller beyond what the transport needs: routes, waveform
// peaks and takes.
class PageEngine : public TransportEngine {
public:
    // The lane's route (a lane id, or "metronome" for the click); does nothing while not ready.
    virtual QCoro::Task<void> route(std::string lane, AudioRoute route) = 0;
    // `count` (minimum, maximum) pairs of the clip; none while the native engine is not loaded or does not
    // hold the clip.
    virtual std::optional<std::vector<float>> peaks(const std::string& audioId, int count) = 0;
    virtual QCoro::Task<void> startRecording() = 0;
    // The take, stored in the audio store.
    virtual QCoro::Task<AudioClip> stopRecording() = 0;
    // Drops a running take, without waiting.
    virtual void cancelRecording() = 0;
    // Called when the take was stopped through the controller by someone else; `clear` removes only the
    // callback installed here.
    virtual void setRecordingStopped(std::function<void()> stopped) = 0;
    virtual void clearRecordingStopped() = 0;
};

} // namespace vensara
