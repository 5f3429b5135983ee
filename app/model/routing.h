#pragma once

#include "settings_reader.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vensara {

// Where a sound source plays: an output device (the empty id is the main output the user chose, and follows
// that choice), its first channel from 0, and the width (1 mono, 2 stereo).
struct AudioRoute {
    std::string id;
    int channel = 0;
    int width = 2;

    // "id|channel|width".
    std::string encode() const;
    // The route of a route text; none, and any malformed text, give the default route ("", 0, 2).
    static AudioRoute decode(std::optional<std::string_view> text);

    bool operator==(const AudioRoute&) const = default;
};

// The routed sound sources, in this order.
enum class AudioSource { cues, backing, click };

inline constexpr AudioSource kAudioSources[] = {AudioSource::cues, AudioSource::backing, AudioSource::click};

// "audio", "backing", "metronome": the word of the source's settings key, also the lane family whose colour
// the settings dialog draws it in.
std::string_view settingsWord(AudioSource source);
// "Audio Cues", "Backing Tracks", "Click".
std::string_view label(AudioSource source);
// "route." and the source's word.
std::string routeSetting(AudioSource source);

// Each source's route as stored, the click falling back to the device of "metronome_output" of older
// libraries while no click route is stored.
std::map<AudioSource, AudioRoute> readRouting(const SettingsReader& read);

// One output choice offered for a device.
struct Outlet {
    std::string label;
    AudioRoute route;

    bool operator==(const Outlet&) const = default;
};

// The outlets of a device with that many channels (below 2 count as 2): "ST", "L", "R" for a stereo
// device; otherwise the stereo pairs "1/2", "3/4", ... and then every single channel "1", "2", ...
std::vector<Outlet> outletsFor(std::string_view deviceId, int channels);

} // namespace vensara

template <> struct std::hash<vensara::AudioRoute> {
    std::size_t operator()(const vensara::AudioRoute& route) const noexcept;
};
