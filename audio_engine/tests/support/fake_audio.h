// A miniaudio back end made of fake devices that the tests drive, and helpers to render the engine's
// outputs offline. Output devices never call back on their own: a test renders an output by pulling frames
// from its sound engine on the test thread, so every render is exact and repeatable. Capture devices hand
// the engine whatever samples a test delivers, again on the test thread.
#pragma once

#include <miniaudio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vensara::audio::testing {

struct FakeDeviceSetup {
    std::string name;
    ma_uint32 channels = 2;
    bool isDefault = false;
    // The periods the device holds: what an output renders is heard that many periods later.
    ma_uint32 periods = 2;
};

// The period of every fake device: the engines on them render in blocks of this size.
inline constexpr ma_uint32 kFakePeriod = 480;
// Every fake output holds this many periods unless its setup says otherwise.
inline constexpr ma_uint32 kFakePeriods = 2;

class FakeAudio {
public:
    // Makes the fake the only back end of contexts made from now on (vn_init, vn_restart, capture devices).
    FakeAudio(std::vector<FakeDeviceSetup> outputs, std::vector<FakeDeviceSetup> inputs);
    // Shuts the engine down and returns to miniaudio's default back ends.
    ~FakeAudio();
    FakeAudio(const FakeAudio&) = delete;
    FakeAudio& operator=(const FakeAudio&) = delete;

    // The engine's id text of fake output (`output` true) or input `index`.
    static std::string idText(bool output, int index);

    // Hands `samples` (interleaved, the input's channel count per frame) to every open capture device on
    // input `index`, as its back end would.
    void deliverInput(int index, const std::vector<float>& samples);
    // Capture devices currently open on input `index`.
    int openCaptureDevices(int index) const;
    // Makes opening output `index` fail from now on.
    void refuseOutput(int index);
    // Lets contexts from now on fall back to `backend` after the fake, as a default order would.
    void thenOffer(ma_backend backend);
};

// Renders `frames` frames of output slot `slot` (interleaved, its channel count per frame).
std::vector<float> renderOutput(int slot, ma_uint64 frames);
ma_uint32 outputChannels(int slot);
// Renders output slot `slot` up to engine frame `from` + `frames` and gives the frames from `from` on, which
// must not have been rendered yet.
std::vector<float> renderFrom(int slot, std::int64_t from, ma_uint64 frames);

// Channel `channel` of an interleaved render.
std::vector<float> channelOf(const std::vector<float>& interleaved, ma_uint32 channels, ma_uint32 channel);

// The index of the first sample whose magnitude exceeds `threshold`, or -1.
std::int64_t firstSoundingFrame(const std::vector<float>& samples, float threshold = 1e-6f);

// Writes a 48000 Hz 32-bit float WAV file of interleaved `samples`.
void writeFloatWav(const std::string& path, const std::vector<float>& samples, ma_uint32 channels,
                   ma_uint32 sampleRate = 48000);
// Writes a 16-bit FLAC file (verbatim subframes) of interleaved stereo `samples`.
void writeFlac(const std::string& path, const std::vector<std::int16_t>& samples, ma_uint32 sampleRate);
// Writes an MPEG-1 layer III file of `frames` silent 1152-sample frames at 48000 Hz.
void writeSilentMp3(const std::string& path, int frames);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> readBytes(const std::string& path);

// A fresh folder for one test's files, removed with everything in it at destruction.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const; // UTF-8 path
private:
    std::string m_path;
};

} // namespace vensara::audio::testing
