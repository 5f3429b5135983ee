#pragma once

#include "audio_store.h"
#include "routing.h"
#include "transport_engine.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

// Listening to the controller's notifications; destroying it stops them.
class Listening {
public:
    virtual ~Listening() = default;
};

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
    // Drops a running take, or one kept after it could not be written, without waiting.
    virtual void cancelRecording() = 0;
    // A take that could not be written is kept until the next stop writes it, a new take starts or it is
    // cancelled.
    virtual bool holdsUnstoredTake() const = 0;
    // Called when the take was stopped through the controller by someone else; `clear` removes only the
    // callback installed here.
    virtual void setRecordingStopped(std::function<void()> stopped) = 0;
    virtual void clearRecordingStopped() = 0;

    // Runs file work (copying, reading) on a worker thread and resumes on the UI thread; the work's exception
    // reaches the caller. The work holds what it uses.
    virtual QCoro::Task<void> offUiThread(std::function<void()> work) = 0;

    // Starts the controller once, without waiting; a failed start is reported through the error hook.
    virtual void initialize() = 0;
    // The page's hooks in the controller. Clearing removes a hook only while it is still the given one, so
    // that the page of the next song keeps its own.
    using Hook = std::shared_ptr<const std::function<void()>>;
    using ErrorHook = std::shared_ptr<const std::function<void(const std::string&)>>;
    virtual void setOnReady(Hook ready) = 0;
    virtual void clearOnReady(const Hook& own) = 0;
    virtual void setOnRecovered(Hook recovered) = 0;
    virtual void setOnError(ErrorHook failed) = 0;
    virtual void clearOnError(const ErrorHook& own) = 0;
    // Calls `changed` whenever the controller notifies its listeners.
    virtual std::unique_ptr<Listening> listen(std::function<void()> changed) = 0;
};

} // namespace vensara
