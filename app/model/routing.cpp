/*
 * Turns audio routes into settings text and back, and lists the outlets a device offers.
 * `readRouting` asks the reader for each source's key, built by `routeSetting`, and passes the
 * text to `AudioRoute::decode`, which answers malformed text with the default route instead of an
 * error. The hash at the end lets routes serve as keys in unordered containers.
 */
#include "routing.h"

#include "decimal.h"
#include "settings_keys.h"

#include <limits>

namespace vensara {
namespace {

// The parts are views into `text` and must not outlive it. Empty parts are kept, so "a||2" gives
// three parts and an empty text gives one.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

} // namespace

// The id must not contain "|", as `decode` accepts exactly three parts.
std::string AudioRoute::encode() const {
    return id + "|" + std::to_string(channel) + "|" + std::to_string(width);
}

AudioRoute AudioRoute::decode(std::optional<std::string_view> text) {
    const std::vector<std::string_view> parts = split(text.value_or(std::string_view()), '|');
    if (parts.size() != 3) {
        return {};
    }
    const std::optional<std::int64_t> channel = parseDecimal(parts[1]);
    const std::optional<std::int64_t> width = parseDecimal(parts[2]);
    // The channel is checked against the range of int before it is narrowed below.
    if (!channel || !width || *channel < 0 || *channel > std::numeric_limits<int>::max() ||
        (*width != 1 && *width != 2)) {
        return {};
    }
    return {std::string(parts[0]), static_cast<int>(*channel), static_cast<int>(*width)};
}

std::string_view settingsWord(AudioSource source) {
    switch (source) {
    case AudioSource::cues:
        return "audio";
    case AudioSource::backing:
        return "backing";
    case AudioSource::click:
        return "metronome";
    }
    return {};
}

std::string_view label(AudioSource source) {
    switch (source) {
    case AudioSource::cues:
        return "Audio Cues";
    case AudioSource::backing:
        return "Backing Tracks";
    case AudioSource::click:
        return "Click";
    }
    return {};
}

std::string routeSetting(AudioSource source) {
    return "route." + std::string(settingsWord(source));
}

std::map<AudioSource, AudioRoute> readRouting(const SettingsReader& read) {
    std::map<AudioSource, AudioRoute> routes;
    for (const AudioSource source : kAudioSources) {
        const std::optional<std::string> text = read(routeSetting(source));
        routes[source] = AudioRoute::decode(text ? std::optional<std::string_view>(*text) : std::nullopt);
    }
    // The older device setting counts only when no click route is stored at all; a stored but
    // malformed one keeps the default from the loop.
    if (!read(routeSetting(AudioSource::click))) {
        if (const std::optional<std::string> device = read(settings::kMetronomeOutput);
            device && !device->empty()) {
            routes[AudioSource::click] = {*device, 0, 2};
        }
    }
    return routes;
}

std::vector<Outlet> outletsFor(std::string_view deviceId, int channels) {
    const std::string id(deviceId);
    if (channels <= 2) {
        return {{"ST", {id, 0, 2}}, {"L", {id, 0, 1}}, {"R", {id, 1, 1}}};
    }
    std::vector<Outlet> outlets;
    // A last odd channel gets no pair: 5 channels give "1/2" and "3/4", then the singles "1" to
    // "5".
    for (int first = 0; first + 1 < channels; first += 2) {
        outlets.push_back({std::to_string(first + 1) + "/" + std::to_string(first + 2), {id, first, 2}});
    }
    for (int channel = 0; channel < channels; ++channel) {
        outlets.push_back({std::to_string(channel + 1), {id, channel, 1}});
    }
    return outlets;
}

} // namespace vensara

// Combines the same three fields that equality compares, so equal routes hash alike.
std::size_t std::hash<vensara::AudioRoute>::operator()(const vensara::AudioRoute& route) const noexcept {
    std::size_t seed = std::hash<std::string>()(route.id);
    for (const int value : {route.channel, route.width}) {
        seed ^= std::hash<int>()(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    }
    return seed;
}
