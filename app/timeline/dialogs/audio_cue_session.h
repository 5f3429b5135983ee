// The audio cue dialog's state without a window: its name and time, the takes recorded while it is open, the
// recording steps against the audio engine controller, and the cue it yields.
#pragma once

#include "audio_store.h"
#include "sequence.h"
#include "time_units.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace vensara {

// What the dialog needs of the audio engine controller and its audio store.
class AudioCueRecorder {
public:
    struct Input {
        std::string id;
        std::string label;
    };

    virtual ~AudioCueRecorder() = default;

    virtual std::vector<Input> inputs() const = 0;
    virtual std::string inputId() const = 0;
    // Completes when the take has started; fails with the controller's error otherwise.
    virtual QCoro::Task<void> startRecording() = 0;
    // The stored take.
    virtual QCoro::Task<AudioClip> stopRecording() = 0;
    // Never fail.
    virtual void cancelRecording() = 0;
    virtual void stopPreview() = 0;
    // Plays a stored take; may fail.
    virtual QCoro::Task<void> preview(std::string audioId) = 0;
    // Installs the callback for a take that stopped; an empty one clears it when it is still this one's.
    virtual void setOnRecordingStopped(std::function<void()> callback) = 0;
    // Deletes a take's file from the audio store.
    virtual void removeTake(const std::string& audioId) = 0;
    // A take that stopped but could not be stored, which the next stopRecording stores.
    virtual bool holdsUnstoredTake() const = 0;
};

// The name and time fields.
struct AudioCueForm {
    static constexpr int kNameMaxLength = 40;

    std::optional<Cue> cue;
    Ms lengthMs = 0;
    std::string name;
    std::string time;

    std::string title() const { return cue ? "Edit audio cue" : "New audio cue"; }
    std::optional<std::string> nameError() const;
    std::optional<std::string> timeError() const;
};

class AudioCueSession : public std::enable_shared_from_this<AudioCueSession> {
public:
    // Monotonic milliseconds, for the time of the running take.
    using Clock = std::function<Ms()>;

    // Installs the take-stopped callback at once: a take that ended elsewhere is finished as if Finish had
    // been pressed.
    static std::shared_ptr<AudioCueSession> open(std::shared_ptr<AudioCueRecorder> recorder,
                                                 std::optional<Cue> cue, Ms timeMs, Ms lengthMs,
                                                 Clock clock = {});
    ~AudioCueSession();
    AudioCueSession(const AudioCueSession&) = delete;
    AudioCueSession& operator=(const AudioCueSession&) = delete;

    AudioCueForm& form() { return m_form; }
    const std::optional<AudioClip>& clip() const { return m_clip; }
    const std::vector<std::string>& takes() const { return m_takes; }
    const std::optional<std::string>& error() const { return m_error; }
    bool recording() const { return m_recording; }
    bool busy() const { return m_busy; }
    bool isOpen() const { return m_open; }
    // Whether the 100 ms refresh of the running take's time runs.
    bool ticking() const;

    // "Recording · 1.2 / 30 s", "No recording yet", "2.5 seconds recorded".
    std::string statusText() const;
    // "Input: " and the chosen input's label, or "System default" when the list lacks it.
    std::string inputText() const;

    // Called after every change of the state above; `onTick` while a take runs, every 100 ms.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    void setOnTick(std::function<void()> onTick) { m_onTick = std::move(onTick); }

    // The steps of the record, Finish, Preview and Stop preview buttons; they return at once.
    void start();
    void stop();
    void preview();
    void stopPreview();

    // The cue to yield: none while the form is invalid, a take starts or stops or runs, or when there is no
    // recording (which shows "Record audio before saving the cue.").
    std::optional<Cue> save();
    // The closing steps, whatever the way of closing: the running take is cancelled and every take of this
    // dialog but the saved one is deleted. Runs once.
    void close();

private:
    AudioCueSession(std::shared_ptr<AudioCueRecorder> recorder, AudioCueForm form,
                    std::optional<AudioClip> clip, Clock clock);
    static QCoro::Task<void> runStart(std::shared_ptr<AudioCueSession> self);
    static QCoro::Task<void> runStop(std::shared_ptr<AudioCueSession> self);
    static QCoro::Task<void> runPreview(std::shared_ptr<AudioCueSession> self, std::string audioId);
    void changed() const;
    void stopTicker();

    std::shared_ptr<AudioCueRecorder> m_recorder;
    AudioCueForm m_form;
    Clock m_clock;
    std::optional<AudioClip> m_clip;
    std::vector<std::string> m_takes;
    std::optional<std::string> m_savedId;
    std::optional<std::string> m_error;
    bool m_recording = false;
    bool m_busy = false;
    bool m_open = true;
    Ms m_takeStartedAt = 0;
    std::optional<Ms> m_takeStoppedAt;
    std::unique_ptr<QTimer> m_ticker;
    std::function<void()> m_onChanged;
    std::function<void()> m_onTick;
};

} // namespace vensara
