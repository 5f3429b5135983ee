/*
 * Keeps the state of recording an audio cue and moves it through start, stop, preview, save and
 * close. start(), stop() and preview() check the flags and launch coroutines that own the session
 * while they wait on the recorder. Start and stop hold m_busy for that time, which shuts out other
 * recording steps, and after the wait they look at m_open to see whether the dialog closed
 * meanwhile. Finished takes gather in m_takes; save() marks the one to keep, so it must run before
 * close(), which deletes the rest.
 */
#include "audio_cue_session.h"

#include "cue_fields.h"
#include "errors.h"
#include "text.h"

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

namespace vensara {

namespace {

constexpr int kTickMs = 100;

// A new audio cue's id: the current time in microseconds since the epoch.
std::string newAudioCueId() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

AudioCueSession::Clock steadyClock() {
    // Shared because std::function copies its target, and each copy must read the same timer. Only
    // differences of its values are used, so its zero point does not matter.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return static_cast<Ms>(timer->elapsed()); };
}

} // namespace

std::optional<std::string> AudioCueForm::nameError() const {
    return filledWithin(name, kNameMaxLength, "Enter a name");
}

std::optional<std::string> AudioCueForm::timeError() const {
    if (secondsWithin(time, 0, lengthMs)) {
        return std::nullopt;
    }
    return "Between 0 and " + secondsReal(lengthMs) + "s";
}

std::shared_ptr<AudioCueSession> AudioCueSession::open(std::shared_ptr<AudioCueRecorder> recorder,
                                                       std::optional<Cue> cue, Ms timeMs, Ms lengthMs,
                                                       Clock clock) {
    AudioCueForm form{cue, lengthMs, cue ? cue->name() : std::string("Audio cue"),
                      secondsText(cue ? cue->timeMs() : timeMs)};
    std::optional<AudioClip> clip;
    // A clip the cue already had is not entered in m_takes, so close() does not delete it even
    // when a new take replaces it.
    if (cue && cue->audioId()) {
        clip = AudioClip{*cue->audioId(), cue->audioDurationMs()};
    }
    std::shared_ptr<AudioCueSession> session(new AudioCueSession(
        std::move(recorder), std::move(form), std::move(clip), clock ? std::move(clock) : steadyClock()));
    // The session owns the recorder and the recorder may keep the callback, so a strong pointer
    // here could let neither be freed.
    std::weak_ptr<AudioCueSession> weak = session;
    session->m_recorder->setOnRecordingStopped([weak] {
        if (const auto self = weak.lock()) {
            self->stop();
        }
    });
    return session;
}

AudioCueSession::AudioCueSession(std::shared_ptr<AudioCueRecorder> recorder, AudioCueForm form,
                                 std::optional<AudioClip> clip, Clock clock)
    : m_recorder(std::move(recorder))
    , m_form(std::move(form))
    , m_clock(std::move(clock))
    , m_clip(std::move(clip)) {}

// Defined here, where QTimer is a complete type, as the unique_ptr to it needs for deletion.
AudioCueSession::~AudioCueSession() = default;

bool AudioCueSession::ticking() const {
    return m_ticker != nullptr && m_ticker->isActive();
}

std::string AudioCueSession::statusText() const {
    if (m_recording) {
        // The stop time, once set, freezes the display: started at 500 and stopped at 1700 gives
        // 1200 ms, shown as 1.2, however long storing takes.
        return "Recording \u00B7 " +
               secondsOneDecimal(m_takeStoppedAt.value_or(m_clock()) - m_takeStartedAt) + " / 30 s";
    }
    if (!m_clip) {
        return "No recording yet";
    }
    return secondsOneDecimal(m_clip->durationMs) + " seconds recorded";
}

std::string AudioCueSession::inputText() const {
    const std::string chosen = m_recorder->inputId();
    for (const AudioCueRecorder::Input& input : m_recorder->inputs()) {
        if (input.id == chosen) {
            return "Input: " + input.label;
        }
    }
    return "Input: System default";
}

void AudioCueSession::changed() const {
    if (m_open && m_onChanged) {
        m_onChanged();
    }
}

void AudioCueSession::stopTicker() {
    if (m_ticker != nullptr) {
        m_ticker->stop();
    }
}

void AudioCueSession::start() {
    if (m_open && !m_busy && !m_recording) {
        runStart(shared_from_this());
    }
}

void AudioCueSession::stop() {
    if (m_open && !m_busy && m_recording) {
        runStop(shared_from_this());
    }
}

void AudioCueSession::preview() {
    if (m_open && m_clip && !m_busy && !m_recording) {
        runPreview(shared_from_this(), m_clip->id);
    }
}

void AudioCueSession::stopPreview() {
    m_recorder->stopPreview();
}

QCoro::Task<void> AudioCueSession::runStart(std::shared_ptr<AudioCueSession> self) {
    self->m_busy = true;
    self->m_error.reset();
    self->changed();
    self->m_recorder->stopPreview();
    try {
        QCoro::Task<void> starting = self->m_recorder->startRecording();
        co_await starting;
        // close() ran during the wait, and its own cancel may have come before the take began, so
        // the take is cancelled again here.
        if (!self->m_open) {
            self->m_recorder->cancelRecording();
            co_return;
        }
        self->m_takeStartedAt = self->m_clock();
        self->m_takeStoppedAt.reset();
        self->m_recording = true;
        // Made at the first take and restarted for later ones; the weak pointer keeps the timer,
        // which the session owns, from owning the session.
        if (self->m_ticker == nullptr) {
            self->m_ticker = std::make_unique<QTimer>();
            self->m_ticker->setInterval(kTickMs);
            std::weak_ptr<AudioCueSession> weak = self;
            QObject::connect(self->m_ticker.get(), &QTimer::timeout, [weak] {
                const auto session = weak.lock();
                if (session && session->m_open && session->m_onTick) {
                    session->m_onTick();
                }
            });
        }
        self->m_ticker->start();
    } catch (const std::exception& error) {
        if (self->m_open) {
            self->m_error = "Could not record: " + textFormOf(error);
        }
    }
    if (self->m_open) {
        self->m_busy = false;
        self->changed();
    }
}

QCoro::Task<void> AudioCueSession::runStop(std::shared_ptr<AudioCueSession> self) {
    self->m_busy = true;
    self->changed();
    self->stopTicker();
    // A retry after a failed store keeps the first stop time: stopped at 12000 and tried again at
    // 20000, the take still counts as ending at 12000.
    if (!self->m_takeStoppedAt) {
        self->m_takeStoppedAt = self->m_clock();
    }
    bool kept = false;
    try {
        QCoro::Task<AudioClip> stopping = self->m_recorder->stopRecording();
        AudioClip take = co_await stopping;
        // close() has already gone through m_takes by now, so this late take has to be deleted
        // here.
        if (!self->m_open) {
            self->m_recorder->removeTake(take.id);
            co_return;
        }
        self->m_takes.push_back(take.id);
        self->m_clip = std::move(take);
        self->m_error.reset();
    } catch (const std::exception& error) {
        if (self->m_open) {
            self->m_error = "Could not save recording: " + textFormOf(error);
            // A take the engine still holds (a full disk, say) stays open: Finish tries again once the
            // reason is gone, and cancelling drops it.
            kept = self->m_recorder->holdsUnstoredTake();
        }
    }
    if (self->m_open) {
        // Staying in the recording state lets stop() run again and keeps start() and save() shut.
        self->m_recording = kept;
        self->m_busy = false;
        self->changed();
    }
}

// Takes the id by value since the coroutine can outlast the clip it came from. Leaves m_busy
// alone, so a recording can begin during playback; runStart() stops the preview first.
QCoro::Task<void> AudioCueSession::runPreview(std::shared_ptr<AudioCueSession> self, std::string audioId) {
    try {
        QCoro::Task<void> playing = self->m_recorder->preview(std::move(audioId));
        co_await playing;
    } catch (const std::exception& error) {
        if (self->m_open) {
            self->m_error = "Could not preview recording: " + textFormOf(error);
            self->changed();
        }
    }
}

std::optional<Cue> AudioCueSession::save() {
    if (!m_open || m_busy || m_recording || m_form.nameError() || m_form.timeError()) {
        return std::nullopt;
    }
    if (!m_clip) {
        m_error = "Record audio before saving the cue.";
        changed();
        return std::nullopt;
    }
    // Remembered so that close() spares this file. When the clip is the one the cue came with, no
    // take matches and all of them are deleted.
    m_savedId = m_clip->id;
    CueData d;
    d.id = m_form.cue ? m_form.cue->id() : newAudioCueId();
    d.name = text::trimmed(m_form.name);
    d.timeMs = *readSecondsAsMs(m_form.time);
    d.kind = EventKind::audio;
    d.audioId = m_clip->id;
    d.audioDurationMs = m_clip->durationMs;
    // The clip the cue already held keeps its crop, so that saving unchanged leaves the audio where it was;
    // a new take is heard whole.
    if (m_form.cue && m_form.cue->audioId() == m_clip->id) {
        d.durationMs = m_form.cue->durationMs();
        d.offsetMs = m_form.cue->offsetMs();
    }
    return Cue(std::move(d));
}

void AudioCueSession::close() {
    if (!m_open) {
        return;
    }
    // Cleared before the steps below so that a coroutine resuming later, or a callback they set
    // off, sees a closed session.
    m_open = false;
    stopTicker();
    m_recorder->setOnRecordingStopped({});
    m_recorder->cancelRecording();
    m_recorder->stopPreview();
    for (const std::string& take : m_takes) {
        // With nothing saved, m_savedId is empty and equals no take, so removal is tried for every
        // take.
        if (take == m_savedId) {
            continue;
        }
        try {
            m_recorder->removeTake(take);
        } catch (const std::exception&) {
            // An unsaved take that cannot be deleted now only takes room in the audio folder; the dialog is
            // gone and nobody could act on a message.
        }
    }
}

} // namespace vensara
