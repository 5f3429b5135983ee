#pragma once

#include "audio_loop.h"
#include "audio_store.h"
#include "click_settings.h"
#include "native_audio.h"
#include "routing.h"
#include "sequence.h"
#include "time_units.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vensara {

// An audio device as offered to the user. "default" is never one of them: it names the system default.
struct AudioDevice {
    std::string id;
    std::string label; // never empty
    bool isDefault = false;
    int channels = 2; // inputs: always 2

    bool operator==(const AudioDevice&) const = default;
};

inline constexpr std::chrono::milliseconds kHealthCheckPeriod{2000};
// The engine's lane whose route names the main output: the one its clock and its preview follow.
inline constexpr char kMainLane[] = "main";

// The one audio engine controller of the process. It turns action requests into calls of the native engine
// and keeps what the engine must be told again after a re-routing or a restart: the prepared clips, lane
// gains, routes, click settings and the play-from position. Everything runs on the UI thread but reading
// and decoding files: "prepare" and "probe" decode on a worker (through the binding's `decoder()`) and
// publish the clip when they resume.
//
// Requests are maps with "action" and the action's keys: "devices" (also "unlockDevices"), "output", "route",
// "prepare", "probe", "mix", "settings", "start", "seek", "stop", "preview", "stopPreview", "recordStart",
// "recordStop", "recordCancel"; any other action answers true and does nothing. Times are seconds. The device
// id "default" names the system default device. Failures are VensaraError subclasses; a wrong-typed key is an
// ArgumentError naming it, and what the request stored before that key stays stored. Only audio and backing
// lanes ever reach the engine: "mix" gains and "route" routes of other lanes are not sent.
//
// "start" may give an "offset": while the engine plays (a pre-roll), the song then goes on on the running
// time line, `time` sounding where that line reads `time` + offset, so that nothing restarts between the two.
// The offset holds until the next start, seek or stop; positions and click settings are the song's own
// throughout.
//
// Listeners connect to `changed`, emitted when the engine becomes ready, when a device refresh starts and
// ends, when an output is selected and with every reported failure; never once closing has begun.
class AudioEngine : public QObject {
    Q_OBJECT

public:
    // Shared pointers, so that an owner can tell whether the installed callback is still its own before it
    // clears it.
    using Hook = std::shared_ptr<const std::function<void()>>;
    using ErrorHook = std::shared_ptr<const std::function<void(const std::string&)>>;
    // Opens the native engine; none when the library cannot be loaded.
    using NativeOpener = std::function<std::shared_ptr<NativeAudio>()>;

    // The engine library in `engineFolder` (the host's folder: `executableFolder()`), the application's audio
    // store and the Qt event loop.
    explicit AudioEngine(std::filesystem::path engineFolder, QObject* parent = nullptr);
    AudioEngine(NativeOpener open, AudioStore store, std::unique_ptr<AudioLoop> loop,
                QObject* parent = nullptr);
    ~AudioEngine() override;

    // Starts the engine once; later calls complete at once. Never fails: a failed start is reported as
    // "Could not start audio: " and the failure's text form, and the controller stays not ready.
    QCoro::Task<void> initialize();
    // Runs one action request. Fails with StateError "The audio engine is not ready yet." before the start
    // and after close.
    QCoro::Task<QVariant> audio(QVariantMap request);
    // The "prepare" request of the audio and backing cues, queued: each run starts when the one before has
    // finished, whether that succeeded or failed, and its caller sees only its own outcome. Clips no longer
    // prepared are unloaded; a clip whose file is missing or cannot be decoded is reported (once while it
    // stays so) and the request still answers true.
    QCoro::Task<QVariant> prepare(CueList cues);
    // The "settings" request of the click state, only when ready.
    QCoro::Task<void> settings(ClickSettings click);
    // The "route" request for a lane id (or "metronome"), only when ready.
    QCoro::Task<void> route(std::string lane, AudioRoute route);
    // The "stop" request, only when ready, without waiting; its failure is dropped.
    void stopAudio();
    // Runs file work on a worker thread and resumes on the loop; the work's exception reaches the caller.
    // The work must hold what it uses: a controller destroyed meanwhile never resumes the caller.
    QCoro::Task<void> offLoop(std::function<void()> work);

    bool ready() const { return m_ready; }
    // The audio folder the engine plays clips from and stores takes in.
    const AudioStore& audioStore() const { return m_audioStore; }
    bool closed() const { return m_closed; }
    bool playing() const { return m_playing; }
    // The last failure text reported.
    const std::optional<std::string>& lastError() const { return m_lastError; }
    // The opened engine, none before the start and after close; the page reads waveform peaks through it.
    const std::shared_ptr<NativeAudio>& native() const { return m_native; }
    // Seconds by which the engine's time line runs ahead of the song's since the last start (0 but after a
    // pre-roll): the song's position is the engine's less this.
    double timelineOffset() const { return m_offset; }

    // Devices: the lists of the last refresh; the chosen input and output ("default": the system default).
    const std::vector<AudioDevice>& inputs() const { return m_inputs; }
    const std::vector<AudioDevice>& outputs() const { return m_outputs; }
    const std::string& inputId() const { return m_inputId; }
    // Used when a take or the input monitor starts; nothing is sent now.
    void setInputId(std::string id) { m_inputId = std::move(id); }
    const std::string& outputId() const { return m_outputId; }
    bool refreshing() const { return m_refreshing; }
    bool routingAvailable() const { return m_routingAvailable; }
    // Lists the devices anew, unless not ready or a refresh runs. A chosen device no longer listed falls back
    // to "default" with "Input disconnected. System default input selected." or "Output disconnected; system
    // default output selected."; a failure is reported as "Could not list audio devices: " and its text form.
    QCoro::Task<void> refreshAudioDevices();
    // Makes the device (or "default") the main output; clips that play go on there. A failure reaches the
    // caller and leaves the choice as it was.
    QCoro::Task<void> selectOutput(std::string id);

    // Takes: start on the chosen input; stop gives the stored take (onRecordingStopped has been called by
    // then), and a take that could not be stored stays in the engine for the next stop until a cancel or a
    // new start drops it; cancel and stopPreview only when ready, without waiting, their failures dropped.
    QCoro::Task<void> startRecording();
    QCoro::Task<AudioClip> stopRecording();
    void cancelRecording();
    // A take stopped whose file could not be written: the next stopRecording writes it.
    bool holdsUnstoredTake() const { return m_unstoredTake; }
    void stopPreview();

    // What the level meters need: without a native engine they read 0 and start nothing.
    bool hasNative() const { return m_native != nullptr; }
    // Starts (on) or stops the input monitor on the chosen input; false without a native engine.
    bool monitorInput(bool on);
    bool inputMonitorRunning() const;
    // The peaks since the previous read.
    double inputLevel();
    double outputLevel();

    // Stops the health check, the transport, the preview and a take, then shuts the engine down, and
    // completes once the work on the worker and the queued "prepare" runs have resumed their callers (failing
    // as not ready); shuts down once. From then on every request fails as not ready and nothing is reported.
    QCoro::Task<void> close();
    // Closes without waiting and drops every listener.
    void dispose();

    // Called once when the start succeeds, after the first device refresh was started.
    const Hook& onReady() const { return m_onReady; }
    void setOnReady(Hook hook) { m_onReady = std::move(hook); }
    // Called after the health check restarted the engine: the transport is stopped and the lane gains are
    // forgotten, so the callee prepares, mixes and starts again. A take that was recording goes on.
    const Hook& onRecovered() const { return m_onRecovered; }
    void setOnRecovered(Hook hook) { m_onRecovered = std::move(hook); }
    // Called with each reported failure text.
    const ErrorHook& onError() const { return m_onError; }
    void setOnError(ErrorHook hook) { m_onError = std::move(hook); }
    // Called after each successful "recordStop", before its answer is returned.
    const Hook& onRecordingStopped() const { return m_onRecordingStopped; }
    void setOnRecordingStopped(Hook hook) { m_onRecordingStopped = std::move(hook); }

signals:
    void changed();

private:
    class Completion;

    // A clip of the last "prepare": the audio id, lane, name and times in seconds.
    struct Clip {
        std::string id;
        std::string lane;
        std::string name;
        double time = 0;
        double crop = 0;
        double heard = 0;
    };

    enum class ClipLoad { loaded, missing, undecodable };
    // A file decoded on a worker, for the loop to publish.
    struct Decoded {
        ClipLoad load = ClipLoad::missing;
        DecodedClip clip;
        int toldMs = 0; // the probe's length as the file tells it
    };

    static std::vector<Clip> readClips(const QVariantMap& request);
    QVariant runAction(const QVariantMap& request);
    QCoro::Task<QVariant> runPrepare(std::vector<Clip> clips);
    QCoro::Task<QVariant> probe(std::string id);
    // Decodes the id's file off the loop; a probe first asks the file's length and decodes none past an hour.
    QCoro::Task<std::shared_ptr<Decoded>> decode(std::string id, bool probing);
    ClipLoad publish(const std::string& id, Decoded& decoded);
    static void decodeFile(const ClipDecoder& decoder, const std::filesystem::path& file, bool probing,
                           Decoded& decoded);
    static std::function<void()> decodeWork(ClipDecoder decoder, AudioStore store, std::string id,
                                            bool probing, std::shared_ptr<Decoded> decoded);
    QVariant mix(const QVariantMap& request);
    QVariant storeSettings(const QVariantMap& request);
    QVariant selectMainOutput(const QVariantMap& request);
    QVariant routeLane(const QVariantMap& request);
    QVariant deviceList();
    QVariant previewClip(const QVariantMap& request);
    QVariant recordStart(const QVariantMap& request);
    QVariant recordStop();

    bool sendRoute(const std::string& lane, const AudioRoute& route);
    const AudioRoute& routeOf(const std::string& lane) const;
    const std::string& effectiveDevice(const AudioRoute& route) const;
    void applySettings();
    void playFrom(double position);
    void reschedule();
    bool routeMainOutput();
    ClipLoad loadClip(const std::string& id);
    void releaseUnpreparedClips();

    void sendAndForget(const char* action);
    void closeNow();
    void watch();
    void changedUnlessClosed();
    void audioFail(const std::string& text);
    void requireNative() const;

    NativeOpener m_open;
    AudioStore m_audioStore;
    std::unique_ptr<AudioLoop> m_loop;

    std::shared_ptr<NativeAudio> m_native;
    std::vector<Clip> m_clips;
    std::vector<std::pair<std::string, double>> m_laneGains; // in the order the lanes were first mixed
    double m_position = 0;                                   // the engine's start position
    double m_offset = 0;                                     // the engine's time line less the song's
    double m_songFrom = 0; // where the song plays from on a time line with an offset
    double m_metronomeVolume = 0.6;
    double m_duration = 60;
    double m_bpm = 120;
    int m_beatsPerBar = 4;
    int m_beatUnit = 4;
    double m_beatOrigin = 0;
    std::int64_t m_beatIndex = 0;
    std::map<std::string, AudioRoute> m_routes; // only routes other than the default route
    std::string m_mainOutputId;                 // empty: the system default
    bool m_cymbal = false;
    bool m_clickEnabled = false;
    bool m_playing = false;
    bool m_ready = false;
    bool m_closed = false;
    bool m_initStarted = false;
    bool m_closeStarted = false;
    double m_lastWatchPosition = -1;
    bool m_routingAvailable = false;
    bool m_refreshing = false;
    std::optional<std::string> m_lastError;
    std::string m_inputId = "default";
    std::string m_outputId = "default";
    std::vector<AudioDevice> m_inputs;
    std::vector<AudioDevice> m_outputs;
    std::set<std::string> m_loadedClips;     // clip keys the engine holds because we loaded them
    std::set<std::string> m_unplayableClips; // reported once while they stay unplayable
    std::shared_ptr<Completion> m_prepareTail;
    int m_workInFlight = 0; // off-loop turns not yet resumed
    // Finished when the last of them has resumed, while a close waits for that.
    std::shared_ptr<Completion> m_workDrained;
    Hook m_onReady;
    Hook m_onRecovered;
    ErrorHook m_onError;
    Hook m_onRecordingStopped;
    bool m_unstoredTake = false;
};

} // namespace vensara
