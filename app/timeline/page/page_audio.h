#pragma once

#include "audio_store.h"
#include "page_dialogs.h"
#include "page_engine.h"
#include "time_units.h"
#include "transport.h"
#include "transport_clock.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

class PageDocument;

// The page's link to the audio engine controller: keeps the engine in line with the working copy (clips,
// mix, click, routes), reads the waveforms the canvas draws, records takes into audio sublanes and imports
// audio files as backing tracks. UI thread only. Destroying it is the page going away: steps still waiting
// then send nothing more to the engine and change nothing.
class PageAudio {
public:
    // The engine, the transport, the document and the dialogs are lent; `store` is the audio folder the
    // engine reads.
    PageAudio(PageFields& fields, Transport& transport, PageDocument& document, PageEngine& engine,
              AudioStore store, PageDialogs& dialogs, std::shared_ptr<TransportClock> clock,
              std::function<void()> rebuild);
    ~PageAudio();
    PageAudio(const PageAudio&) = delete;
    PageAudio& operator=(const PageAudio&) = delete;

    // Clips, mix, click settings, routes and waveforms, each after the one before; the first failure is
    // reported and ends it.
    QCoro::Task<> prepareAudio();
    // `prepareAudio` without waiting for it.
    void startPreparing();
    // Every audio and backing lane's route in lane order, then the click's.
    QCoro::Task<> applyRouting();
    // Fetches the peaks of clips that cues use and the page lacks; forgets those no cue uses.
    void readWaveforms();

    // Starts a take into the lane, or finishes the running one.
    QCoro::Task<> toggleRecord(std::string laneId);
    // Finishes the running take and files it as an audio cue.
    QCoro::Task<> stopRecording();
    Ms takeElapsedMs() const { return m_recordClock->elapsedMs(); }

    // Picks audio files and adds each as a backing cue at the playhead: in the lane, or each in a new backing
    // sublane without one.
    void importAudio(std::optional<std::string> laneId);
    // After the engine was restarted: prepares again and goes on playing when the same playback still runs.
    QCoro::Task<> audioRecovered();
    // What the engine controller calls after a restart; it does nothing once the page is gone.
    std::function<void()> recoveredHook();
    // What the engine controller calls with each failure it reports (a clip it could not load, a device
    // lost): a report on the page while it exists.
    std::function<void(const std::string&)> errorHook();

private:
    using Alive = std::weak_ptr<PageAudio*>;

    void rebuild();
    void takeTick();
    QCoro::Task<> finishTake(bool atLimit);
    QCoro::Task<> importFiles(std::vector<std::filesystem::path> files, std::optional<std::string> laneId,
                              Ms startMs);
    // Adds the imported clip as a backing cue and saves; false when the song could not be stored.
    bool fileImported(const std::filesystem::path& file, const std::string& audioId, Ms lengthMs, Ms startMs,
                      const std::optional<std::string>& laneId);

    PageFields& m_fields;
    Transport& m_transport;
    PageDocument& m_document;
    PageEngine& m_engine;
    AudioStore m_store;
    PageDialogs& m_dialogs;
    std::shared_ptr<TransportClock> m_clock;
    std::function<void()> m_rebuild;
    std::unique_ptr<Stopwatch> m_recordClock;
    std::unique_ptr<Ticker> m_recordTicker;
    std::shared_ptr<PageAudio*> m_self = std::make_shared<PageAudio*>(this);
};

} // namespace vensara
