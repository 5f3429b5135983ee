// The library's single record: fixed tables of outputs, lanes, clips and voices, the click, the device list,
// the input monitor and the recorder. Only the control thread changes the tables; device threads read what
// the graph hands them, and every field they share with the control thread is atomic or set before the
// sound or device that reads it starts.
#pragma once

#include "graph_clock.h"

#include <miniaudio.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace vensara::audio {

inline constexpr ma_uint32 kSampleRate = 48000;
inline constexpr int kOutputSlots = 8;
inline constexpr int kClipSlots = 256;
inline constexpr int kLaneSlots = 64;
inline constexpr int kVoiceSlots = 512;
inline constexpr std::size_t kNameBytes = 96;      // 95 bytes and a NUL
inline constexpr std::size_t kDeviceIdBytes = 513; // 512 hexadecimal characters and a NUL
inline constexpr std::size_t kDeviceNameBytes = 256;
inline constexpr int kListedDevices = 64;             // per kind
inline constexpr ma_uint64 kTakeCapacity = 1'488'000; // 31 seconds of mono

// Whole milliseconds (rounded) of `frames` at the engine's rate; a length past what the answer holds gives
// its largest value.
inline std::int32_t millisecondsOf(double frames) {
    return static_cast<std::int32_t>(std::min(frames / kSampleRate * 1000.0 + 0.5,
                                              static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// Mixes a sound group's two channels into an output of any width: stereo pairs or a mono sum.
struct ChannelRouterNode {
    ma_node_base base;
    ma_uint32 outChannels;
    // First channel in the high half, width in the low half: the device thread always sees a matching pair.
    std::atomic<ma_uint64> route;
};

// Passes its input through unchanged and remembers the largest absolute sample.
struct LevelMeterNode {
    ma_node_base base;
    std::atomic<float> peak;
    ma_uint32 channels;
};

struct OutputSlot {
    char deviceId[kDeviceIdBytes];
    ma_engine soundEngine;
    LevelMeterNode meter;
    // Engine frame at which the transport's start position plays. Signed: an output opened while the
    // transport runs is placed on the transport's time line, which may lie before its own clock began.
    std::int64_t startClock;
    ma_uint32 channels;
    ma_uint32 meterChannels;
    bool inUse;
    bool meterActive;
};

struct LaneSlot {
    char name[kNameBytes];
    char deviceId[kDeviceIdBytes];
    ma_sound_group group;
    ChannelRouterNode router;
    bool routerActive;
    int outputSlot;
    int firstChannel;
    int width;
    bool inUse;
    float gain;
};

// Waveform peaks are answered from a summary taken while the clip decodes: the smallest and largest sample
// of every whole block of this many frames, so that no answer reads the clip's samples but at its ends.
inline constexpr ma_uint64 kPeakBlockFrames = 64;
// Clips are read in pieces of 256 KB (as floats), each summarised while it is still in the cache: large
// enough that the system calls of a file that needs no decoding cost little beside the copy. Whole blocks,
// so that pieces read side by side summarise blocks of their own.
inline constexpr ma_uint64 kPieceFrames = 32768;
static_assert(kPieceFrames % kPeakBlockFrames == 0);

struct ClipSlot {
    char name[kNameBytes];
    float* samples; // interleaved stereo at 48000 Hz
    ma_uint64 frames;
    float* blockRanges; // (low, high) of each whole block of kPeakBlockFrames frames
    bool inUse;
};

inline constexpr std::int64_t kNoFrameLimit = std::numeric_limits<std::int64_t>::max();

// A stretch of a clip placed on an output's clock: frame 0 of `samples` plays at engine frame `startFrame`.
// Frames before it are silence, so the placement is exact to the frame whatever the device period. It
// sounds from `fromFrame` and up to `untilFrame` only: a reschedule while playing hands a clip over from its
// old voice to its new one at one frame.
struct VoiceSource {
    ma_data_source_base base;
    const float* samples;
    ma_uint64 frames;
    std::int64_t startFrame;
    std::int64_t fromFrame;
    std::atomic<std::int64_t> untilFrame; // moved by the control thread while the voice plays
    GraphClock clock;                     // device thread only
};

struct VoiceSlot {
    ma_sound sound;
    VoiceSource source;
    int clip;
    int lane;
    int output;
    bool inUse;
};

struct Preview {
    ma_sound sound;
    ma_audio_buffer_ref view;
    int clip;
    bool active;
};

struct Transport {
    bool running;
    double startPosition;
};

struct MetronomeSettings {
    std::atomic<double> bpm{120.0};
    std::atomic<std::int32_t> beatUnit{4};
    std::atomic<std::int32_t> beatsPerBar{4};
    std::atomic<float> volume{0.6f};
    std::atomic<std::int32_t> clickEnabled{0};
    std::atomic<std::int32_t> cymbal{0};
    std::atomic<double> originSeconds{0.0};
    std::atomic<std::int64_t> beatIndex{0};
};

struct MetronomeRoute {
    char deviceId[kDeviceIdBytes];
    std::int32_t firstChannel;
    std::int32_t width;
};

// The click's endless data source: frame N after `anchor` on the output's clock sounds the timeline time
// N / 48000 + `startSeconds`.
struct ClickSource {
    ma_data_source_base base;
    const MetronomeSettings* settings;
    std::int64_t anchor;
    double startSeconds;
    GraphClock clock; // device thread only
};

struct Click {
    ma_sound sound;
    ClickSource source;
    ChannelRouterNode router;
    bool active;
    bool routerActive;
};

// Copies of what the back end listed, so that nothing points into records a later enumeration or a
// released context frees.
struct ListedDevice {
    ma_device_id id;
    bool isDefault;
};

struct DeviceList {
    ListedDevice devices[2 * kListedDevices]; // outputs at 0..63, inputs at 64..127
    int outputCount;
    int inputCount;
    char ids[2 * kListedDevices][kDeviceIdBytes];
    char names[2 * kListedDevices][kDeviceNameBytes];
};

struct InputMonitor {
    ma_device device;
    bool running;
    std::atomic<float> peak;
};

struct TakeBuffer {
    float* samples; // mono at 48000 Hz
    ma_uint64 capacity;
    std::atomic<ma_uint64> count; // written by the capture thread, read by the control thread
};

struct Recorder {
    TakeBuffer take;
    ma_device device;
    bool recording;
    bool unwritten; // a stopped take that no file holds yet: kept for a later stop to write
};

// How contexts are made: an empty list means miniaudio's default back-end order.
struct BackendChoice {
    ma_backend backends[4];
    ma_uint32 backendCount;
    ma_context_config config;
    bool hasConfig;
};

struct EngineState {
    // Atomic for vn_file_ms, which any thread may call.
    std::atomic<bool> initialised;
    ma_context context;
    OutputSlot outputs[kOutputSlots];
    ClipSlot clips[kClipSlots];
    LaneSlot lanes[kLaneSlots];
    VoiceSlot voices[kVoiceSlots];
    Preview preview;
    Transport transport;
    MetronomeSettings metronome;
    MetronomeRoute metronomeRoute{{}, 0, 2};
    Click click;
    DeviceList devices;
    InputMonitor monitor;
    Recorder recorder;
    BackendChoice backendChoice;
};

EngineState& engineState();

} // namespace vensara::audio
