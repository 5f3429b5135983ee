// The action requests: each action's keys, its effect on the native engine and its answer.
#include "audio_engine.h"
#include "audio_requests.h"

#include "errors.h"
#include "timeline_lane.h"
#include "utf8_path.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

namespace vensara {

namespace request = audio_request;

namespace {

const AudioRoute kDefaultRoute{};

std::string numberText(double value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// A text that changes exactly when some clip would be heard elsewhere or otherwise; the order of the clips
// does not count.
template <typename Clips> std::string placement(const Clips& clips) {
    std::vector<std::string> parts;
    parts.reserve(clips.size());
    for (const auto& clip : clips) {
        parts.push_back(clip.id + "|" + clip.lane + "|" + numberText(clip.time) + "|" +
                        numberText(clip.crop) + "|" + numberText(clip.heard));
    }
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) {
            joined += ';';
        }
        joined += part;
    }
    return joined;
}

// Only audio and backing lanes ever reach the engine: its lanes are few and are never freed while it runs.
bool carriesAudio(const std::string& lane) {
    const std::string family = laneSection(lane);
    return family == "audio" || family == "backing";
}

} // namespace

std::vector<AudioEngine::Clip> AudioEngine::readClips(const QVariantMap& request) {
    std::vector<Clip> clips;
    for (const QVariant& entry : request::list(request, "prepare", "clips")) {
        if (entry.typeId() != QMetaType::QVariantMap) {
            throw ArgumentError("every clip of \"prepare\" must be a map");
        }
        const QVariantMap map = entry.toMap();
        Clip clip;
        clip.id = request::text(map, "prepare", "id");
        clip.lane = request::text(map, "prepare", "lane");
        clip.name = request::optionalText(map, "prepare", "name").value_or("");
        clip.time = request::number(map, "prepare", "time");
        clip.crop = request::optionalNumber(map, "prepare", "crop").value_or(0);
        clip.heard = request::optionalNumber(map, "prepare", "heard").value_or(0);
        clips.push_back(std::move(clip));
    }
    return clips;
}

QVariant AudioEngine::runAction(const QVariantMap& request) {
    const std::optional<std::string> action = request::actionOf(request);
    if (!action) {
        return true;
    }
    const std::string& name = *action;
    if (name == "devices" || name == "unlockDevices") {
        return deviceList();
    }
    if (name == "output") {
        return selectMainOutput(request);
    }
    if (name == "route") {
        return routeLane(request);
    }
    if (name == "mix") {
        return mix(request);
    }
    if (name == "settings") {
        return storeSettings(request);
    }
    if (name == "start") {
        const double time = request::optionalNumber(request, "start", "time").value_or(m_position - m_offset);
        const double offset = request::optionalNumber(request, "start", "offset").value_or(0);
        if (m_playing && offset != 0) {
            m_offset = offset; // goes on from m_position, on the running time line
            m_songFrom = time;
        } else {
            playFrom(time);
        }
        m_playing = true;
        m_lastWatchPosition = -1; // the new start is not a stall
        applySettings();
        reschedule();
        return true;
    }
    if (name == "seek") {
        playFrom(request::number(request, "seek", "time"));
        m_lastWatchPosition = -1; // a seek back to the last seen position is not a stall
        if (m_playing) {
            reschedule();
        }
        return true;
    }
    if (name == "stop") {
        m_playing = false;
        m_offset = 0;
        m_native->stop();
        return true;
    }
    if (name == "preview") {
        return previewClip(request);
    }
    if (name == "stopPreview") {
        m_native->previewStop();
        return true;
    }
    if (name == "recordStart") {
        return recordStart(request);
    }
    if (name == "recordStop") {
        return recordStop();
    }
    if (name == "recordCancel") {
        m_unstoredTake = false;
        m_native->recordCancel();
        return true;
    }
    return true;
}

QCoro::Task<QVariant> AudioEngine::runPrepare(std::vector<Clip> clips) {
    const bool moved = placement(clips) != placement(m_clips);
    m_clips = clips;
    std::set<std::string> unplayable;
    for (const Clip& clip : clips) {
        if (m_loadedClips.contains(clip.id) || unplayable.contains(clip.id)) {
            continue;
        }
        QCoro::Task<std::shared_ptr<Decoded>> decoding = decode(clip.id, false);
        const std::shared_ptr<Decoded> decoded = co_await std::move(decoding);
        requireNative();
        if (m_loadedClips.contains(clip.id)) {
            continue; // a probe or a preview loaded it meanwhile
        }
        const ClipLoad load = publish(clip.id, *decoded);
        if (load == ClipLoad::loaded) {
            continue;
        }
        unplayable.insert(clip.id);
        if (!m_unplayableClips.contains(clip.id)) {
            audioFail(load == ClipLoad::missing ? "The audio file of \"" + clip.name + "\" is missing."
                                                : "The audio file of \"" + clip.name + "\" cannot be read.");
        }
    }
    m_unplayableClips = std::move(unplayable);
    releaseUnpreparedClips();
    if (m_playing && moved) {
        reschedule();
    }
    co_return true;
}

AudioEngine::ClipLoad AudioEngine::loadClip(const std::string& id) {
    const std::filesystem::path file = m_audioStore.file(id);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return ClipLoad::missing;
    }
    if (!m_native->load(id, platform::utf8FromPath(file))) {
        return ClipLoad::undecodable;
    }
    m_loadedClips.insert(id);
    return ClipLoad::loaded;
}

// Clips of earlier songs would otherwise hold the engine's clip slots and their decoded audio for good.
void AudioEngine::releaseUnpreparedClips() {
    std::set<std::string> prepared;
    for (const Clip& clip : m_clips) {
        prepared.insert(clip.id);
    }
    for (auto loaded = m_loadedClips.begin(); loaded != m_loadedClips.end();) {
        if (prepared.contains(*loaded)) {
            ++loaded;
        } else {
            m_native->unload(*loaded);
            loaded = m_loadedClips.erase(loaded);
        }
    }
}

// On the worker: nothing here touches the controller or the engine's tables.
void AudioEngine::decodeFile(const ClipDecoder& decoder, const std::filesystem::path& file, bool probing,
                             Decoded& decoded) {
    const std::string path = platform::utf8FromPath(file);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        decoded.load = ClipLoad::missing;
        return;
    }
    if (probing) {
        decoded.toldMs = decoder.fileMs(path);
        // A file that tells more than an hour is not decoded: its length alone is refused.
        if (decoded.toldMs > kMaxTimelineMs) {
            return;
        }
    }
    decoded.clip = decoder.decode(path);
    decoded.load = decoded.clip ? ClipLoad::loaded : ClipLoad::undecodable;
}

// A plain function, so that the work's captures live in the function object alone.
std::function<void()> AudioEngine::decodeWork(ClipDecoder decoder, AudioStore store, std::string id,
                                              bool probing, std::shared_ptr<Decoded> decoded) {
    return [decoder, store = std::move(store), id = std::move(id), probing, decoded] {
        decodeFile(decoder, store.file(id), probing, *decoded);
    };
}

QCoro::Task<std::shared_ptr<AudioEngine::Decoded>> AudioEngine::decode(std::string id, bool probing) {
    auto decoded = std::make_shared<Decoded>();
    QCoro::Task<void> work =
        offLoop(decodeWork(m_native->decoder(), m_audioStore, std::move(id), probing, decoded));
    co_await std::move(work);
    co_return decoded;
}

AudioEngine::ClipLoad AudioEngine::publish(const std::string& id, Decoded& decoded) {
    if (decoded.load != ClipLoad::loaded) {
        return decoded.load;
    }
    if (!m_native->publish(id, std::move(decoded.clip))) {
        return ClipLoad::undecodable;
    }
    m_loadedClips.insert(id);
    return ClipLoad::loaded;
}

QCoro::Task<QVariant> AudioEngine::probe(std::string id) {
    if (m_loadedClips.contains(id)) {
        co_return m_native->durationMs(id); // loaded, so within the hour
    }
    QCoro::Task<std::shared_ptr<Decoded>> decoding = decode(id, true);
    const std::shared_ptr<Decoded> decoded = co_await std::move(decoding);
    requireNative();
    if (decoded->toldMs > kMaxTimelineMs) {
        co_return decoded->toldMs;
    }
    if (!m_loadedClips.contains(id) && publish(id, *decoded) != ClipLoad::loaded) {
        throw StateError("Could not read the selected audio file.");
    }
    co_return m_native->durationMs(id);
}

QVariant AudioEngine::previewClip(const QVariantMap& request) {
    const std::string id = request::text(request, "preview", "id");
    // A take that was just recorded is in the store but not yet in the engine.
    if (!m_loadedClips.contains(id) && loadClip(id) != ClipLoad::loaded) {
        return false;
    }
    return m_native->preview(id);
}

QVariant AudioEngine::mix(const QVariantMap& request) {
    const QVariantMap lanes = request::map(request, "mix", "lanes");
    for (auto entry = lanes.constBegin(); entry != lanes.constEnd(); ++entry) {
        const std::optional<double> gain = request::asNumber(entry.value());
        if (!gain) {
            throw ArgumentError("\"lanes\" of \"mix\" must give each lane a number");
        }
        const std::string lane = entry.key().toStdString();
        if (!carriesAudio(lane)) {
            continue;
        }
        const auto held = std::find_if(m_laneGains.begin(), m_laneGains.end(),
                                       [&](const auto& laneGain) { return laneGain.first == lane; });
        const bool known = held != m_laneGains.end();
        if (known) {
            held->second = *gain;
        } else {
            m_laneGains.emplace_back(lane, *gain);
        }
        m_native->laneGain(lane, *gain);
        // A lane the engine makes anew plays on the system default output: after a restart a routed lane
        // would play there until routed again.
        const AudioRoute& route = routeOf(lane);
        if (!known && (!effectiveDevice(route).empty() || route.channel != 0 || route.width != 2)) {
            sendRoute(lane, route);
        }
    }
    m_metronomeVolume = request::number(request, "mix", "metronomeVolume");
    applySettings();
    return true;
}

QVariant AudioEngine::storeSettings(const QVariantMap& request) {
    m_bpm = request::number(request, "settings", "bpm");
    m_beatsPerBar = request::integer(request, "settings", "beatsPerBar");
    m_beatUnit = request::integer(request, "settings", "beatUnit");
    m_clickEnabled = request::isTrue(request, "enabled");
    m_duration = request::number(request, "settings", "duration");
    m_beatOrigin = request::optionalNumber(request, "settings", "beatOrigin").value_or(0);
    m_beatIndex =
        request::find(request, "beatIndex") ? request::wholeNumber(request, "settings", "beatIndex") : 0;
    m_cymbal = request::isTrue(request, "cymbal");
    applySettings();
    return true;
}

QVariant AudioEngine::selectMainOutput(const QVariantMap& request) {
    const std::string id = request::nativeDeviceId(request::text(request, "output", "id"));
    const bool moved = id != m_mainOutputId;
    const std::string before = std::exchange(m_mainOutputId, id);
    if (!routeMainOutput()) {
        m_mainOutputId = before;
        throw StateError("Could not open the selected output.");
    }
    for (const auto& [lane, gain] : m_laneGains) {
        sendRoute(lane, routeOf(lane));
    }
    sendRoute("metronome", routeOf("metronome"));
    // A lane moved to another output falls silent until its clips are scheduled there again.
    if (m_playing && moved) {
        reschedule();
    }
    return true;
}

QVariant AudioEngine::routeLane(const QVariantMap& request) {
    const std::string lane = request::text(request, "route", "lane");
    const AudioRoute decoded = AudioRoute::decode(request::optionalText(request, "route", "route"));
    const std::string before = effectiveDevice(routeOf(lane));
    const std::string after = effectiveDevice(decoded);
    if (decoded == kDefaultRoute) {
        m_routes.erase(lane);
    } else {
        m_routes[lane] = decoded;
    }
    if (lane != "metronome" && !carriesAudio(lane)) {
        return true; // kept for when the lane carries audio; nothing for the engine now
    }
    const bool routed = sendRoute(lane, decoded);
    if (routed && m_playing && before != after) {
        reschedule();
    }
    return routed;
}

const AudioRoute& AudioEngine::routeOf(const std::string& lane) const {
    const auto found = m_routes.find(lane);
    return found == m_routes.end() ? kDefaultRoute : found->second;
}

// The route's own device, or the main output for a route without one; "default" is the system default.
const std::string& AudioEngine::effectiveDevice(const AudioRoute& route) const {
    static const std::string systemDefault;
    if (route.id.empty()) {
        return m_mainOutputId;
    }
    return route.id == "default" ? systemDefault : route.id;
}

bool AudioEngine::sendRoute(const std::string& lane, const AudioRoute& route) {
    const std::string& device = effectiveDevice(route);
    if (lane == "metronome") {
        return m_native->routeMetronome(device, route.channel, route.width);
    }
    return m_native->routeLane(lane, device, route.channel, route.width);
}

// The engine's clock and its preview follow the output of this lane.
bool AudioEngine::routeMainOutput() {
    return m_native->routeLane(kMainLane, m_mainOutputId, 0, 2);
}

void AudioEngine::applySettings() {
    m_native->beatOrigin(m_beatOrigin + m_offset, m_beatIndex);
    m_native->clickVoice(m_cymbal);
    m_native->settings(m_bpm, m_clickEnabled, m_beatsPerBar, m_beatUnit, m_metronomeVolume);
}

// The engine goes on with its time line when started again from the position it runs from, so a start or a
// seek there while it plays starts it afresh.
void AudioEngine::playFrom(double position) {
    if (m_playing && position == m_position) {
        m_native->stop();
    }
    m_position = position;
    m_offset = 0;
}

// While playing, this continues where the engine is heard: m_position is still the one it was started from.
void AudioEngine::reschedule() {
    m_native->start(m_position);
    for (const auto& [lane, gain] : m_laneGains) {
        m_native->laneGain(lane, gain);
    }
    for (const Clip& clip : m_clips) {
        if (clip.time > m_duration) {
            continue; // starts after the song's end; one that starts exactly there is scheduled
        }
        if (m_offset == 0) {
            m_native->schedule(clip.id, clip.lane, clip.time, m_position, clip.crop, clip.heard);
            continue;
        }
        // On the pre-roll's time line the engine runs from before the song's start: what lies before it is
        // cut off, so that it does not sound over the count.
        const double cut = std::max(0.0, m_songFrom - clip.time);
        if (clip.heard > 0 && clip.heard <= cut) {
            continue;
        }
        m_native->schedule(clip.id, clip.lane, clip.time + cut + m_offset, m_position, clip.crop + cut,
                           clip.heard > 0 ? clip.heard - cut : clip.heard);
    }
}

} // namespace vensara
