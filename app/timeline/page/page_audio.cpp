/*
 * Keeps the audio engine in step with the page's cues and turns takes and imported files into new
 * cues. prepareAudio() gives the engine the cues, then the mix, tempo and routes, and reads the
 * waveforms last. A take runs from toggleRecord() through takeTick() to finishTake(), an import
 * from importAudio() through importFiles() to fileImported(). They share m_fields, whose flags
 * recording, recordBusy, stoppingRecord and busy mark the step under way. A coroutine may resume
 * after the page is gone, so it tests an Alive handle after waiting, before it touches a member
 * again.
 */
#include "page_audio.h"

#include "errors.h"
#include "library_store.h"
#include "page_document.h"
#include "rounding.h"
#include "text.h"
#include "unawaited.h"
#include "utf8_path.h"

#include <algorithm>
#include <map>

namespace vensara {

namespace {

// Also the margin by which takeTick() ends a take ahead of the length limit.
constexpr std::chrono::milliseconds kTakeTick{30};
constexpr std::size_t kImportedNameUnits = 80;
// One pair of peaks per 20 ms of audio, within bounds that keep short clips legible and long ones cheap.
constexpr Ms kMsPerPeak = 20;
constexpr Ms kFewestPeaks = 200;
constexpr Ms kMostPeaks = 8000;

// The hyphen matters: "audio-1" is a sublane and matches, while an id that merely begins with the
// same letters, such as "audiobook", does not.
bool carriesAudio(std::string_view laneId) {
    return laneId == "audio" || laneId == "backing" || laneId.starts_with("audio-") ||
           laneId.starts_with("backing-");
}

// A source without an entry gets a default route, which applyRouting() sends like any other
// instead of skipping the lane.
AudioRoute routeOf(const PageFields& fields, AudioSource source) {
    const auto found = fields.sourceRoutes.find(source);
    return found != fields.sourceRoutes.end() ? found->second : AudioRoute{};
}

bool isClip(const Cue& cue) {
    return cue.kind() == EventKind::audio || cue.kind() == EventKind::backing;
}

// The copy, for a worker: a plain function, so that its captures live in the function object alone.
std::function<void()> copyWork(AudioStore store, std::filesystem::path file,
                               std::shared_ptr<std::string> id) {
    // The worker owns its store and path and leaves the new id in the shared string, which the
    // caller reads after the copy has been awaited.
    return [store = std::move(store), file = std::move(file), id = std::move(id)] {
        *id = store.importFile(file);
    };
}

} // namespace

// m_recordClock is made from the member m_clock, as the parameter has been moved from by then;
// m_clock therefore has to be declared before it.
PageAudio::PageAudio(PageFields& fields, Transport& transport, PageDocument& document, PageEngine& engine,
                     AudioStore store, PageDialogs& dialogs, std::shared_ptr<TransportClock> clock,
                     std::function<void()> rebuild)
    : m_fields(fields)
    , m_transport(transport)
    , m_document(document)
    , m_engine(engine)
    , m_store(std::move(store))
    , m_dialogs(dialogs)
    , m_clock(std::move(clock))
    , m_rebuild(std::move(rebuild))
    , m_recordClock(m_clock->stopwatch()) {}

PageAudio::~PageAudio() {
    // The ticker and the engine's callback go first, so that neither reaches a page that is being
    // destroyed.
    m_recordTicker.reset();
    m_engine.clearRecordingStopped();
    // A take that is being stopped is written by that stop; one still starting is cancelled when it has.
    if (m_fields.recording && !m_fields.stoppingRecord) {
        m_engine.cancelRecording();
    }
}

void PageAudio::rebuild() {
    if (m_rebuild) {
        m_rebuild();
    }
}

// Returns without a message when the engine is not ready. An exception in one step skips the steps
// after it and becomes a single message, so that startPreparing() can start the task without
// waiting for it.
QCoro::Task<> PageAudio::prepareAudio() {
    if (!m_engine.ready()) {
        co_return;
    }
    // A weak handle that expires with the page. As a local it lives in the coroutine's frame and
    // can still be read when `this` is gone.
    const Alive alive = m_self;
    std::optional<std::string> failure;
    try {
        QCoro::Task<QVariant> preparing = m_engine.prepare(m_fields.cues);
        co_await preparing;
        if (alive.expired()) {
            co_return;
        }
        QCoro::Task<> mixing = m_transport.applyMix();
        co_await mixing;
        if (alive.expired()) {
            co_return;
        }
        QCoro::Task<> clicking = m_transport.sendTempo(m_fields.positionMs);
        co_await clicking;
        if (alive.expired()) {
            co_return;
        }
        QCoro::Task<> routing = applyRouting();
        co_await routing;
        if (alive.expired()) {
            co_return;
        }
        readWaveforms();
    } catch (const std::exception& error) {
        failure = textFormOf(error);
    }
    if (failure && !alive.expired()) {
        m_transport.message("Audio unavailable: " + *failure, ReportKind::failure);
    }
}

void PageAudio::startPreparing() {
    unawaited(prepareAudio());
}

// Sends one route per lane that carries audio and then one for the metronome, each awaited before
// the next. An exception leaves the remaining lanes as they were and reaches the caller.
QCoro::Task<> PageAudio::applyRouting() {
    // Decided now, so that a page gone meanwhile is not read again.
    std::vector<std::pair<std::string, AudioRoute>> routes;
    for (const TimelineLane& lane : m_fields.lanes) {
        if (carriesAudio(lane.id)) {
            // carriesAudio() lets only audio and backing lanes through, so an id that does not
            // start with "audio" is a backing one: "audio-2" takes the route of the cues,
            // "backing-1" that of the backing.
            routes.emplace_back(
                lane.id,
                routeOf(m_fields, lane.id.starts_with("audio") ? AudioSource::cues : AudioSource::backing));
        }
    }
    routes.emplace_back("metronome", routeOf(m_fields, AudioSource::click));
    const Alive alive = m_self;
    PageEngine& engine = m_engine;
    for (auto& [lane, route] : routes) {
        QCoro::Task<> routing = engine.route(lane, route);
        co_await routing;
        if (alive.expired()) {
            co_return;
        }
    }
}

// Drops the waveforms that no cue uses any more and asks the engine only for those not yet held. A
// clip without peaks stays missing, so the next call asks for it again.
void PageAudio::readWaveforms() {
    std::map<std::string, Ms, std::less<>> wanted;
    for (const Cue& cue : m_fields.cues) {
        if (isClip(cue) && cue.audioId()) {
            // Keyed by audio id, so a clip that several cues share is read once.
            wanted[*cue.audioId()] = cue.audioDurationMs();
        }
    }
    std::erase_if(m_fields.waveforms, [&](const auto& held) { return !wanted.contains(held.first); });
    bool stored = false;
    for (const auto& [id, lengthMs] : wanted) {
        if (m_fields.waveforms.contains(id)) {
            continue;
        }
        // A clip of 10 s gives 10000 / 20 = 500 peaks. One of 2 s would give 100 and is raised to
        // 200; one of 200 s would give 10000 and is cut to 8000.
        const int count = static_cast<int>(std::clamp(lengthMs / kMsPerPeak, kFewestPeaks, kMostPeaks));
        if (std::optional<std::vector<float>> peaks = m_engine.peaks(id, count)) {
            m_fields.waveforms.emplace(id, std::make_shared<const std::vector<float>>(std::move(*peaks)));
            stored = true;
        }
    }
    if (stored) {
        rebuild();
    }
}

// Finishes the running take, or starts one if there is none. While a take is being finished, a
// further press gets as far as finishTake() and returns there. The lane id is taken by value,
// since the coroutine may outlast the caller's string.
QCoro::Task<> PageAudio::toggleRecord(std::string laneId) {
    if (m_fields.recording) {
        QCoro::Task<> stopping = stopRecording();
        co_await stopping;
        co_return;
    }
    if (m_fields.recordBusy) {
        co_return;
    }
    if (!m_engine.ready()) {
        m_transport.message("The audio engine is not ready yet.");
        co_return;
    }
    if (m_fields.positionMs >= kMaxTimelineMs) {
        m_transport.message("Move the playhead before the end of the timeline to record.");
        co_return;
    }
    // Start and lane are fixed before the engine is awaited, so a playhead that moves meanwhile
    // does not shift the take. Setting recordBusy here turns away a second press during the start.
    m_fields.recordStartMs = m_fields.positionMs;
    m_fields.recordLaneId = laneId;
    m_fields.recordBusy = true;
    m_fields.lanes = m_fields.lanes.map([](const TimelineLane& lane) {
        return lane.id == "audio" && lane.collapsed ? lane.copyWith({.collapsed = false}) : lane;
    });
    rebuild();

    const Alive alive = m_self;
    // Held apart from `this`, because a page that goes away during the start still needs its take
    // cancelled. The engine has to outlive the page for that.
    PageEngine& engine = m_engine;
    std::optional<std::string> failure;
    try {
        QCoro::Task<> starting = engine.startRecording();
        co_await starting;
        if (alive.expired()) {
            engine.cancelRecording();
            co_return;
        }
        m_fields.recording = true;
        m_recordClock->restart();
        // Lets the engine end the take from its side; the weak handle makes a late call do nothing
        // once the page is gone.
        m_engine.setRecordingStopped([alive] {
            if (const auto self = alive.lock()) {
                unawaited((*self)->stopRecording());
            }
        });
        // This callback holds a bare `this`, so the ticker must not outlive the page; finishTake()
        // and the destructor reset it.
        m_recordTicker = m_clock->every(kTakeTick, [this] { takeTick(); });
        const auto lane = std::find_if(m_fields.lanes.begin(), m_fields.lanes.end(),
                                       [&](const TimelineLane& l) { return l.id == laneId; });
        const std::string name = lane != m_fields.lanes.end() ? lane->name : "the cue lane";
        m_transport.message("Recording into " + name + " from " + timecode(m_fields.recordStartMs) +
                            ". Press Rec again to finish.");
    } catch (const std::exception& error) {
        failure = textFormOf(error);
    }
    if (alive.expired()) {
        co_return;
    }
    if (failure) {
        m_fields.recordLaneId.reset();
        m_transport.message("Could not start recording: " + *failure, ReportKind::failure);
    }
    m_fields.recordBusy = false;
    rebuild();
}

// Redraws the page, moves the playhead along with the take and finishes the take at the end of the
// timeline or at the longest length an audio cue may have.
void PageAudio::takeTick() {
    rebuild();
    const Ms elapsed = m_recordClock->elapsedMs();
    // Once Play is pressed the playhead is the transport's, also while it starts.
    if (!m_transport.playing() && !m_transport.starting()) {
        // A take begun at 5000 ms stands at 6200 ms after 1200 ms, but does not go past the length
        // of the song.
        m_fields.positionMs = std::min(m_fields.recordStartMs + elapsed, m_fields.lengthMs);
    }
    // The second test looks one tick ahead. With a tick of 30 ms, a take that is 29 ms short of
    // kMaxAudioCueMs is finished now, while one that is 30 ms short gets another tick.
    if (m_fields.positionMs >= kMaxTimelineMs) {
        unawaited(stopRecording());
    } else if (elapsed + kTakeTick.count() > kMaxAudioCueMs) {
        // The engine keeps no more of a take than an audio cue may play: finished before the next tick would
        // pass that.
        unawaited(finishTake(true));
    }
}

// Hands on the task of finishTake() instead of awaiting it; `false` leaves out the message about
// the length limit.
QCoro::Task<> PageAudio::stopRecording() {
    return finishTake(false);
}

// Ends the take, adds its clip as a cue and saves the song. The Rec button, the ticker and the
// engine's callback can all lead here, so stoppingRecord turns away calls that come while a stop
// is under way.
QCoro::Task<> PageAudio::finishTake(bool atLimit) {
    if (!m_fields.recording || m_fields.stoppingRecord) {
        co_return;
    }
    m_fields.stoppingRecord = true;
    m_fields.recordBusy = true;
    rebuild();
    m_recordTicker.reset();
    m_recordClock->stop();
    // Cleared first, so that the engine does not call back for this very stop.
    m_engine.clearRecordingStopped();

    const Alive alive = m_self;
    const AudioStore store = m_store;
    std::optional<std::string> failure;
    try {
        QCoro::Task<AudioClip> stopping = m_engine.stopRecording();
        const AudioClip clip = co_await stopping;
        if (alive.expired()) {
            co_return;
        }
        // The clip already has an id in the store, so it is removed before the throw; otherwise it
        // would stay there without a cue. The throw then joins the common failure path below.
        if (clip.durationMs < kMinClipMs) {
            store.remove(clip.id);
            throw StateError("The take was too short to keep; record at least a tenth of a second.");
        }
        // The number comes from the audio cues present now: with three of them the take is named
        // "Audio cue 4". Names can repeat after a cue has been deleted, and the id is what
        // identifies the cue.
        const auto audioCues = std::count_if(m_fields.cues.begin(), m_fields.cues.end(),
                                             [](const Cue& cue) { return cue.kind() == EventKind::audio; });
        const Cue take(CueData{.id = newId(),
                               .name = "Audio cue " + std::to_string(audioCues + 1),
                               .timeMs = m_fields.recordStartMs,
                               .channel = 1,
                               .number = 60,
                               .value = 100,
                               .kind = EventKind::audio,
                               .audioId = clip.id,
                               .audioDurationMs = clip.durationMs,
                               .durationMs = 0,
                               .offsetMs = 0,
                               .laneId = m_document.audioLaneFor(m_fields.recordLaneId.value_or("audio-1"))});
        m_fields.cues = insertedByTime(m_fields.cues, take);
        m_fields.selectedCueId = take.id();
        m_fields.selectedLaneId.reset();
        rebuild();
        // A song that could not be stored has been reported; the take stays in the working copy for the next
        // save.
        if (m_document.save()) {
            m_transport.message("Audio cue recorded at " + timecode(m_fields.recordStartMs) + ".");
            if (atLimit) {
                m_transport.message("A take keeps at most " + std::to_string(kMaxAudioCueMs / 1000) +
                                    " seconds, so recording stopped there.");
            }
        }
    } catch (const std::exception& error) {
        failure = textFormOf(error);
    }
    if (alive.expired()) {
        co_return;
    }
    // A take the engine could not write (a full disk, say) stays open: Rec tries again, and leaving the song
    // drops it.
    const bool kept = failure && m_engine.holdsUnstoredTake();
    if (failure) {
        m_transport.message(
            "Could not save recording: " + *failure +
                (kept ? " Press Rec again to save the take, or leave the song to drop it." : ""),
            ReportKind::failure);
    }
    m_fields.stoppingRecord = false;
    // For a kept take, recording, its lane and its start stay set, so the next press of Rec goes
    // through toggleRecord() into finishTake() again and the cue still lands where the take began.
    if (!kept) {
        m_fields.recordLaneId.reset();
        m_fields.recording = false;
    }
    m_fields.recordBusy = false;
    rebuild();
}

void PageAudio::importAudio(std::optional<std::string> laneId) {
    if (!m_engine.ready()) {
        m_transport.message("Please wait for the audio engine.");
        return;
    }
    // Read before the dialog opens, so moving the playhead while files are being picked does not
    // change where the clips start.
    const Ms startMs = m_fields.positionMs;
    m_dialogs.pickAudioFiles([alive = Alive(m_self), laneId = std::move(laneId),
                              startMs](std::vector<std::filesystem::path> files) mutable {
        // Nothing happens if the page has gone meanwhile or no file was picked.
        if (const auto self = alive.lock(); self && !files.empty()) {
            unawaited((*self)->importFiles(std::move(files), std::move(laneId), startMs));
        }
    });
}

// Takes the files one by one: copy on a worker, probe the length, check the limits, add the cue.
// They all start at `startMs`, and without a lane each gets a sublane of its own. The first
// failure ends the import, but the cues already added stay.
QCoro::Task<> PageAudio::importFiles(std::vector<std::filesystem::path> files,
                                     std::optional<std::string> laneId, Ms startMs) {
    m_fields.busy = true;
    m_fields.busyText = "Importing audio...";
    rebuild();
    const Alive alive = m_self;
    PageEngine& engine = m_engine;
    // A copy of the store in the coroutine's frame, so that a copied file can still be removed
    // when the page is gone.
    const AudioStore store = m_store;
    std::optional<std::string> failure;
    for (const std::filesystem::path& file : files) {
        // Declared outside the try so that the failure branch can remove the copied file; it stays
        // empty until the copy has succeeded.
        std::string audioId;
        try {
            const auto copied = std::make_shared<std::string>();
            QCoro::Task<> copying = engine.offUiThread(copyWork(store, file, copied));
            co_await copying;
            audioId = *copied;
            if (alive.expired()) {
                store.remove(audioId);
                co_return;
            }
            QCoro::Task<QVariant> probing =
                engine.audio({{"action", "probe"}, {"id", QString::fromStdString(audioId)}});
            const QVariant answer = co_await probing;
            if (alive.expired()) {
                store.remove(audioId);
                co_return;
            }
            // An answer that is not a number turns into 0 and is refused as too short by the next
            // test.
            const Ms lengthMs = roundHalfAwayFromZero(answer.toDouble()).value_or(0);
            if (lengthMs < kMinClipMs) {
                throw StateError(
                    "The file was too short to keep; a clip lasts at least a tenth of a second.");
            }
            // It is the end of the clip that counts: on a timeline of one hour, a clip of 20 s at
            // 3590000 ms would end at 3610000 ms and is refused.
            if (startMs + lengthMs > kMaxTimelineMs) {
                throw StateError("The clip must fit within one hour.");
            }
            // False means that the song could not be saved. The cue stays in the working copy and
            // still needs its clip, so this is not treated as a failure: the clip is kept and the
            // remaining files are skipped.
            if (!fileImported(file, audioId, lengthMs, startMs, laneId)) {
                break;
            }
        } catch (const std::exception& error) {
            failure = textFormOf(error);
        }
        if (failure) {
            if (!audioId.empty()) {
                store.remove(audioId);
            }
            break;
        }
    }
    if (alive.expired()) {
        co_return;
    }
    if (failure) {
        m_transport.message("Could not import audio: " + *failure, ReportKind::failure);
        // The probe may have loaded the refused clip: preparing again lets the engine release it.
        startPreparing();
    }
    m_fields.busy = false;
    rebuild();
}

// Adds one imported clip as a backing cue, selects it and returns whether the song was saved.
// Without a lane, a new backing sublane is added for it.
bool PageAudio::fileImported(const std::filesystem::path& file, const std::string& audioId, Ms lengthMs,
                             Ms startMs, const std::optional<std::string>& laneId) {
    std::string lane;
    if (laneId) {
        lane = *laneId;
    } else {
        const TimelineLane added = m_document.nextSublane("backing");
        lane = added.id;
        m_fields.lanes = m_fields.lanes.pushBack(added);
    }
    // The name keeps the file's extension and is cut after 80 UTF-16 units when the cue is made.
    const std::string name = platform::utf8FromPath(file.filename());
    const Cue cue(CueData{.id = newId(),
                          .name = std::string(text::firstUtf16Units(name, kImportedNameUnits)),
                          .timeMs = startMs,
                          .channel = 1,
                          .number = 60,
                          .value = 100,
                          .kind = EventKind::backing,
                          .audioId = audioId,
                          .audioDurationMs = lengthMs,
                          .durationMs = 0,
                          .offsetMs = 0,
                          .laneId = lane});
    m_fields.cues = m_fields.cues.pushBack(cue);
    m_fields.selectedCueId = cue.id();
    m_fields.selectedLaneId.reset();
    rebuild();
    return m_document.save();
}

// Prepares the engine again and, if the same playback is still running, starts it at the current
// playhead. The generation noted before the wait tells that playback from one that was stopped and
// started anew meanwhile.
QCoro::Task<> PageAudio::audioRecovered() {
    const bool wasPlaying = m_transport.playing();
    const std::uint64_t playback = m_transport.transportGeneration();
    const Alive alive = m_self;
    QCoro::Task<> preparing = prepareAudio();
    co_await preparing;
    if (alive.expired()) {
        co_return;
    }
    const bool samePlayback = m_transport.playing() && m_transport.transportGeneration() == playback;
    if (wasPlaying && samePlayback && m_engine.ready()) {
        std::optional<std::string> failure;
        try {
            // The engine takes seconds: a playhead at 2500 ms is sent as 2.5.
            QCoro::Task<QVariant> starting = m_engine.audio(
                {{"action", "start"}, {"time", static_cast<double>(m_fields.positionMs) / 1000.0}});
            co_await starting;
        } catch (const std::exception& error) {
            failure = textFormOf(error);
        }
        if (alive.expired()) {
            co_return;
        }
        if (failure) {
            m_transport.message("Audio devices came back but playback could not go on: " + *failure,
                                ReportKind::failure);
            co_return;
        }
    }
    m_transport.message("Audio devices came back and were reconnected.");
}

// The hook holds a weak handle, so whoever keeps it may call it after the page is gone, and then
// nothing happens.
std::function<void()> PageAudio::recoveredHook() {
    return [alive = Alive(m_self)] {
        if (const auto self = alive.lock()) {
            unawaited((*self)->audioRecovered());
        }
    };
}

// Guarded like recoveredHook(); the text is shown as a failure just as it arrives.
std::function<void(const std::string&)> PageAudio::errorHook() {
    return [alive = Alive(m_self)](const std::string& text) {
        if (const auto self = alive.lock()) {
            (*self)->m_transport.message(text, ReportKind::failure);
        }
    };
}

} // namespace vensara
