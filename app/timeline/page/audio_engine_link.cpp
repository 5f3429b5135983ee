/*
 * Passes the page's audio calls on to one AudioEngine, turning the engine's position into song
 * milliseconds on the way. Hooks are shared pointers compared by identity before removal, so
 * clearing one leaves a hook that someone else has installed since in place. Change notifications
 * run over a Qt connection that lasts as long as the object handed back by `listen`.
 */
#include "audio_engine_link.h"

namespace vensara {

bool AudioEngineLink::ready() const {
    return m_engine.ready();
}

std::optional<std::string> AudioEngineLink::lastError() const {
    return m_engine.lastError();
}

QCoro::Task<QVariant> AudioEngineLink::audio(QVariantMap request) {
    return m_engine.audio(std::move(request));
}

QCoro::Task<QVariant> AudioEngineLink::prepare(CueList cues) {
    return m_engine.prepare(std::move(cues));
}

QCoro::Task<void> AudioEngineLink::settings(ClickSettings click) {
    return m_engine.settings(click);
}

void AudioEngineLink::stopAudio() {
    m_engine.stopAudio();
}

std::optional<double> AudioEngineLink::heardPositionMs() const {
    if (!m_engine.ready() || !m_engine.playing() || !m_engine.native()) {
        return std::nullopt;
    }
    // Position and offset are both in seconds, and the difference is the song's time: a position
    // of 12.5 with an offset of 2.0 gives 10500 ms. An offset beyond the position gives a negative
    // result, which is returned unclamped.
    return (m_engine.native()->position() - m_engine.timelineOffset()) * 1000.0;
}

QCoro::Task<void> AudioEngineLink::route(std::string lane, AudioRoute route) {
    return m_engine.route(std::move(lane), std::move(route));
}

std::optional<std::vector<float>> AudioEngineLink::peaks(const std::string& audioId, int count) {
    const std::shared_ptr<NativeAudio>& native = m_engine.native();
    if (!native) {
        return std::nullopt;
    }
    return native->peaks(audioId, count);
}

QCoro::Task<void> AudioEngineLink::startRecording() {
    return m_engine.startRecording();
}

QCoro::Task<AudioClip> AudioEngineLink::stopRecording() {
    return m_engine.stopRecording();
}

void AudioEngineLink::cancelRecording() {
    m_engine.cancelRecording();
}

bool AudioEngineLink::holdsUnstoredTake() const {
    return m_engine.holdsUnstoredTake();
}

void AudioEngineLink::setRecordingStopped(std::function<void()> stopped) {
    // The pointer is kept here as well as in the engine because two std::function objects can't be
    // compared, while two shared pointers can.
    m_recordingStopped = std::make_shared<const std::function<void()>>(std::move(stopped));
    m_engine.setOnRecordingStopped(m_recordingStopped);
}

void AudioEngineLink::clearRecordingStopped() {
    if (m_recordingStopped && m_engine.onRecordingStopped() == m_recordingStopped) {
        m_engine.setOnRecordingStopped(nullptr);
    }
    // Dropped even when the engine holds a different hook by now, so a second call does nothing.
    m_recordingStopped.reset();
}

void AudioEngineLink::initialize() {
    // It never fails: its failure is reported through the error hook.
    [[maybe_unused]] QCoro::Task<void> starting = m_engine.initialize();
}

void AudioEngineLink::clearOnReady(const Hook& own) {
    if (own && m_engine.onReady() == own) {
        m_engine.setOnReady(nullptr);
    }
}

void AudioEngineLink::clearOnError(const ErrorHook& own) {
    if (own && m_engine.onError() == own) {
        m_engine.setOnError(nullptr);
    }
}

namespace {

class ChangedConnection final : public Listening {
public:
    explicit ChangedConnection(QMetaObject::Connection connection)
        : m_connection(connection) {}
    ~ChangedConnection() override { QObject::disconnect(m_connection); }

private:
    QMetaObject::Connection m_connection;
};

} // namespace

std::unique_ptr<Listening> AudioEngineLink::listen(std::function<void()> changed) {
    // The engine is both sender and context, so the connection also ends with the engine. The
    // caller must keep the returned object, since destroying it disconnects `changed`.
    return std::make_unique<ChangedConnection>(
        QObject::connect(&m_engine, &AudioEngine::changed, &m_engine, std::move(changed)));
}

} // namespace vensara
