/*
 * Stands in for sound hardware through miniaudio's custom back end and gives tests the means to
 * move audio and make clip files. FakeAudio fills the one shared Fake and registers the callbacks,
 * which miniaudio then calls to list, open and close pretend devices. No audio flows by itself:
 * the worker thread rests in dataLoop while tests pull output with renderOutput or renderFrom and
 * push input with deliverInput. A FakeAudio has to exist before the engine is initialised and
 * until it is shut down. The file writers build their bytes in memory and pass them to writeBytes.
 */
#include "fake_audio.h"

#include "backend.h"
#include "engine_state.h"

#include <vensara_audio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>

namespace vensara::audio::testing {

namespace {

struct OpenDevice {
    bool output;
    int index;
};

// Shared by the callbacks, miniaudio's worker threads and the tests. The mutex guards
// refusedOutputs and open; the two device lists do not change after construction and are read
// without it.
struct Fake {
    std::vector<FakeDeviceSetup> outputs;
    std::vector<FakeDeviceSetup> inputs;
    std::vector<int> refusedOutputs;
    ma_context_config config;
    mutable std::mutex mutex;
    std::condition_variable wakeup;
    std::map<ma_device*, OpenDevice> open;
};

// The callbacks are plain functions with no object of their own, so they reach their state through
// this pointer, which is set for as long as a FakeAudio lives.
Fake* fake = nullptr;

// Keeps the two kinds apart while each list has fewer than 1000 entries: output 3 is 1003 and
// input 3 is 2003.
int idNumber(bool output, int index) {
    return (output ? 1 : 2) * 1000 + index;
}

ma_device_id deviceId(bool output, int index) {
    ma_device_id id;
    // The number fills only the first bytes of the union. idText spells out all of them, so the
    // rest must be zero for a device to have the same text each time.
    std::memset(&id, 0, sizeof id);
    id.custom.i = idNumber(output, index);
    return id;
}

// The device an id names, the default of its kind when there is no id; -1 when there is none.
int findDevice(bool output, const ma_device_id* id) {
    const auto& list = output ? fake->outputs : fake->inputs;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (id == nullptr ? list[static_cast<std::size_t>(i)].isDefault
                          : id->custom.i == idNumber(output, i)) {
            return i;
        }
    }
    return -1;
}

// Nothing to fill in, because miniaudio takes a custom back end's callbacks from the context
// config.
ma_result contextInit(ma_context*, const ma_context_config*, ma_backend_callbacks*) {
    return MA_SUCCESS;
}

ma_result contextUninit(ma_context*) {
    return MA_SUCCESS;
}

void describe(bool output, int index, ma_device_info& info) {
    const FakeDeviceSetup& device = (output ? fake->outputs : fake->inputs)[static_cast<std::size_t>(index)];
    std::memset(&info, 0, sizeof info);
    info.id = deviceId(output, index);
    // strncpy adds no terminator to a name that fills the space; the last byte, zeroed above, ends
    // it.
    std::strncpy(info.name, device.name.c_str(), sizeof info.name - 1);
    info.isDefault = device.isDefault ? MA_TRUE : MA_FALSE;
    info.nativeDataFormatCount = 1;
    info.nativeDataFormats[0].format = ma_format_f32;
    info.nativeDataFormats[0].channels = device.channels;
    info.nativeDataFormats[0].sampleRate = 48000;
}

ma_result enumerate(ma_context* context, ma_enum_devices_callback_proc callback, void* userData) {
    for (int kind = 0; kind < 2; ++kind) {
        bool output = kind == 0;
        int count = static_cast<int>((output ? fake->outputs : fake->inputs).size());
        for (int i = 0; i < count; ++i) {
            ma_device_info info;
            describe(output, i, info);
            if (!callback(context, output ? ma_device_type_playback : ma_device_type_capture, &info,
                          userData)) {
                // A callback that returns false has seen enough, which ends the listing without
                // being an error.
                return MA_SUCCESS;
            }
        }
    }
    return MA_SUCCESS;
}

ma_result deviceInfo(ma_context*, ma_device_type type, const ma_device_id* id, ma_device_info* info) {
    bool output = type == ma_device_type_playback;
    int index = findDevice(output, id);
    if (index < 0) {
        return MA_NO_DEVICE;
    }
    describe(output, index, *info);
    return MA_SUCCESS;
}

// Reports the format the device really runs in, whatever was asked for; miniaudio converts between
// this and the format its client wants.
void fillDescriptor(ma_device_descriptor& descriptor, const FakeDeviceSetup& setup) {
    const ma_uint32 channels = setup.channels;
    descriptor.format = ma_format_f32;
    descriptor.channels = channels;
    descriptor.sampleRate = 48000;
    ma_channel_map_init_standard(ma_standard_channel_map_default, descriptor.channelMap, MA_MAX_CHANNELS,
                                 channels);
    descriptor.periodSizeInFrames = kFakePeriod;
    descriptor.periodCount = setup.periods;
}

ma_result deviceInit(ma_device* device, const ma_device_config* config, ma_device_descriptor* playback,
                     ma_device_descriptor* capture) {
    bool output = config->deviceType == ma_device_type_playback;
    if (!output && config->deviceType != ma_device_type_capture) {
        return MA_DEVICE_TYPE_NOT_SUPPORTED;
    }
    ma_device_descriptor& descriptor = output ? *playback : *capture;
    int index = findDevice(output, descriptor.pDeviceID);
    std::lock_guard lock(fake->mutex);
    if (index < 0 ||
        (output && std::count(fake->refusedOutputs.begin(), fake->refusedOutputs.end(), index) > 0)) {
        return MA_NO_DEVICE;
    }
    fillDescriptor(descriptor, (output ? fake->outputs : fake->inputs)[static_cast<std::size_t>(index)]);
    // Keyed by the ma_device, so one fake device can be open several times at once.
    fake->open[device] = OpenDevice{output, index};
    return MA_SUCCESS;
}

ma_result deviceUninit(ma_device* device) {
    std::lock_guard lock(fake->mutex);
    fake->open.erase(device);
    return MA_SUCCESS;
}

// miniaudio keeps the started or stopped state itself, and dataLoop reads it from there.
ma_result deviceStartOrStop(ma_device*) {
    return MA_SUCCESS;
}

// The worker thread rests here while the device runs; tests move the audio themselves. Uninitialising a
// device changes its state without a wake-up call, so the state is looked at now and then as well.
ma_result dataLoop(ma_device* device) {
    std::unique_lock lock(fake->mutex);
    while (ma_device_get_state(device) == ma_device_state_started) {
        fake->wakeup.wait_for(lock, std::chrono::milliseconds(2));
    }
    return MA_SUCCESS;
}

// The state has changed by the time this is called. Taking the mutex once makes sure that a worker
// which saw the old state is already waiting and has released the lock. Without that, the
// notification could fall between its check and its wait, leaving it to the 2 ms timeout.
ma_result dataLoopWakeup(ma_device*) {
    { std::lock_guard lock(fake->mutex); }
    fake->wakeup.notify_all();
    return MA_SUCCESS;
}

} // namespace

FakeAudio::FakeAudio(std::vector<FakeDeviceSetup> outputs, std::vector<FakeDeviceSetup> inputs) {
    if (fake != nullptr) {
        throw std::logic_error("one fake audio back end at a time");
    }
    fake = new Fake{std::move(outputs), std::move(inputs), {}, {}, {}, {}};
    ma_context_config config = ma_context_config_init();
    config.custom.onContextInit = contextInit;
    config.custom.onContextUninit = contextUninit;
    config.custom.onContextEnumerateDevices = enumerate;
    config.custom.onContextGetDeviceInfo = deviceInfo;
    config.custom.onDeviceInit = deviceInit;
    config.custom.onDeviceUninit = deviceUninit;
    config.custom.onDeviceStart = deviceStartOrStop;
    config.custom.onDeviceStop = deviceStartOrStop;
    config.custom.onDeviceDataLoop = dataLoop;
    config.custom.onDeviceDataLoopWakeup = dataLoopWakeup;
    fake->config = config;
    // With the custom back end alone on the list, miniaudio cannot fall through to real hardware.
    ma_backend custom = ma_backend_custom;
    chooseBackends(&custom, 1, &config);
}

// miniaudio tries back ends in the order given, so the fake one still comes first.
void FakeAudio::thenOffer(ma_backend backend) {
    const ma_backend order[] = {ma_backend_custom, backend};
    chooseBackends(order, 2, &fake->config);
}

// The engine goes first, because closing its devices runs deviceUninit and lets dataLoop finish,
// and both use the Fake deleted below.
FakeAudio::~FakeAudio() {
    vn_shutdown();
    chooseBackends(nullptr, 0, nullptr);
    delete fake;
    fake = nullptr;
}

// Two lower-case hex digits for each byte in memory order, zero bytes included. Output 1 has
// number 1001, or 0x3E9, so on a little-endian machine its text begins with e903.
std::string FakeAudio::idText(bool output, int index) {
    ma_device_id id = deviceId(output, index);
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&id);
    std::string text;
    for (std::size_t i = 0; i < sizeof id; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

void FakeAudio::deliverInput(int index, const std::vector<float>& samples) {
    std::vector<ma_device*> devices;
    const std::size_t channels = fake->inputs[static_cast<std::size_t>(index)].channels;
    // Samples that do not fill a last frame are dropped: five samples for two channels make two
    // frames.
    const std::size_t frames = samples.size() / channels;
    {
        std::lock_guard lock(fake->mutex);
        for (const auto& [device, open] : fake->open) {
            if (!open.output && open.index == index &&
                ma_device_get_state(device) == ma_device_state_started) {
                devices.push_back(device);
            }
        }
    }
    // The mutex is released by now, since the data callback runs the engine's code and the mutex
    // is not recursive. Every started device on this input gets the same samples, on the calling
    // thread, in blocks of at most kFakePeriod frames.
    for (ma_device* device : devices) {
        std::size_t done = 0;
        while (done < frames) {
            auto block = static_cast<ma_uint32>(std::min<std::size_t>(kFakePeriod, frames - done));
            ma_device_handle_backend_data_callback(device, nullptr, samples.data() + done * channels, block);
            done += block;
        }
    }
}

int FakeAudio::openCaptureDevices(int index) const {
    std::lock_guard lock(fake->mutex);
    return static_cast<int>(std::count_if(fake->open.begin(), fake->open.end(), [index](const auto& entry) {
        return !entry.second.output && entry.second.index == index;
    }));
}

void FakeAudio::refuseOutput(int index) {
    std::lock_guard lock(fake->mutex);
    fake->refusedOutputs.push_back(index);
}

// Pulls interleaved samples straight from the engine on the calling thread, which moves its clock
// on. The result is shorter than asked if the engine delivers fewer frames.
std::vector<float> renderOutput(int slot, ma_uint64 frames) {
    OutputSlot& output = engineState().outputs[slot];
    if (!output.inUse) {
        throw std::logic_error("rendering an output slot that is not open");
    }
    std::vector<float> samples(frames * output.channels);
    ma_uint64 read = 0;
    ma_engine_read_pcm_frames(&output.soundEngine, samples.data(), frames, &read);
    samples.resize(read * output.channels);
    return samples;
}

ma_uint32 outputChannels(int slot) {
    return engineState().outputs[slot].channels;
}

std::vector<float> renderFrom(int slot, std::int64_t from, ma_uint64 frames) {
    // The engine's clock counts the frames its graph has made; a render that ended inside a block left the
    // rest of that block in the graph's cache, to be handed out first.
    ma_engine& engine = engineState().outputs[slot].soundEngine;
    auto now = static_cast<std::int64_t>(ma_engine_get_time_in_pcm_frames(&engine)) -
               static_cast<std::int64_t>(engine.nodeGraph.processingCacheFramesRemaining);
    if (from < now) {
        throw std::logic_error("rendering frames that have been rendered already");
    }
    // With the clock at 960 and 60 frames left in the cache, the next frame is 900. Asking for 100
    // frames from 1000 renders 200 and drops the first 100.
    std::vector<float> all = renderOutput(slot, static_cast<ma_uint64>(from - now) + frames);
    all.erase(all.begin(), all.begin() + (from - now) * outputChannels(slot));
    return all;
}

std::vector<float> channelOf(const std::vector<float>& interleaved, ma_uint32 channels, ma_uint32 channel) {
    std::vector<float> out;
    for (std::size_t i = channel; i < interleaved.size(); i += channels) {
        out.push_back(interleaved[i]);
    }
    return out;
}

// The result is an index into samples, which equals the frame only for one channel; in stereo
// data, index 7 lies in frame 3. A sample exactly at the threshold does not count.
std::int64_t firstSoundingFrame(const std::vector<float>& samples, float threshold) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > threshold) {
            return static_cast<std::int64_t>(i);
        }
    }
    return -1;
}

namespace {

// Gives the same bytes on any host: 48000, or 0xBB80, in four bytes becomes 80 BB 00 00.
void putLittle(std::vector<unsigned char>& out, ma_uint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Going through u8string makes the path read the bytes as UTF-8 and not in the platform's narrow
// encoding.
std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Writes bits most significant first, as FLAC wants them.
class BitWriter {
public:
    // A byte is stored once eight bits have gathered, across calls if need be: put(1, 1) and then
    // put(0, 7) store 0x80.
    void put(ma_uint64 value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_current = static_cast<unsigned char>((m_current << 1) | ((value >> i) & 1));
            if (++m_filled == 8) {
                m_bytes.push_back(m_current);
                m_current = 0;
                m_filled = 0;
            }
        }
    }
    // Holds whole bytes only. Up to seven pending bits are left out, so read it, or take a
    // checksum over it, only on a byte boundary.
    std::vector<unsigned char>& bytes() { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
    unsigned char m_current = 0;
    int m_filled = 0;
};

// FLAC's header checksum: polynomial 0x07, starting at zero, highest bit first. crc16 works the
// same way with 0x8005 for a whole frame.
unsigned char crc8(const unsigned char* data, std::size_t size) {
    unsigned char crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<unsigned char>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

std::uint16_t crc16(const unsigned char* data, std::size_t size) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        }
    }
    return crc;
}

} // namespace

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(pathOf(path), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so one check covers opening and
    // writing.
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream file(pathOf(path), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

void writeFloatWav(const std::string& path, const std::vector<float>& samples, ma_uint32 channels,
                   ma_uint32 sampleRate) {
    auto dataBytes = static_cast<ma_uint32>(samples.size() * 4);
    std::vector<unsigned char> out;
    for (char c : std::string("RIFF")) {
        out.push_back(static_cast<unsigned char>(c));
    }
    // The RIFF size leaves out its own eight bytes: 16000 bytes of samples give 16036 in a file of
    // 16044.
    putLittle(out, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt ")) {
        out.push_back(static_cast<unsigned char>(c));
    }
    putLittle(out, 16, 4);
    putLittle(out, 3, 2);
    putLittle(out, channels, 2);
    putLittle(out, sampleRate, 4);
    putLittle(out, sampleRate * channels * 4, 4);
    putLittle(out, channels * 4, 2);
    putLittle(out, 32, 2);
    for (char c : std::string("data")) {
        out.push_back(static_cast<unsigned char>(c));
    }
    putLittle(out, dataBytes, 4);
    // The bit pattern is copied unchanged, so a test can compare decoded samples exactly.
    for (float sample : samples) {
        ma_uint32 bits;
        std::memcpy(&bits, &sample, 4);
        putLittle(out, bits, 4);
    }
    writeBytes(path, out);
}

// Takes interleaved 16-bit stereo only and stores it uncompressed, so decoding must give back the
// very same values.
void writeFlac(const std::string& path, const std::vector<std::int16_t>& samples, ma_uint32 sampleRate) {
    constexpr ma_uint32 kBlock = 1024;
    ma_uint64 frames = samples.size() / 2;
    BitWriter stream;
    stream.put(0x664C6143, 32); // "fLaC"
    stream.put(1, 1);           // last metadata block
    stream.put(0, 7);           // STREAMINFO
    // The body's length in bytes: the fields from here to the signature add up to 272 bits.
    // Changing a width would break this and the byte alignment.
    stream.put(34, 24);
    stream.put(kBlock, 16);
    stream.put(kBlock, 16);
    // Zero for the smallest and largest frame size means unknown.
    stream.put(0, 24);
    stream.put(0, 24);
    stream.put(sampleRate, 20);
    stream.put(1, 3);  // two channels
    stream.put(15, 5); // 16 bits
    stream.put(frames, 36);
    stream.put(0, 64);
    stream.put(0, 64); // no MD5 signature
    std::vector<unsigned char> out = stream.bytes();

    // The last block may be shorter: 2500 frames make blocks of 1024, 1024 and 452.
    for (ma_uint64 start = 0, number = 0; start < frames; start += kBlock, ++number) {
        auto size = static_cast<ma_uint32>(std::min<ma_uint64>(kBlock, frames - start));
        BitWriter frame;
        // The 14-bit sync code. The two zero bits after it mark a fixed block size, which is why
        // the header carries a frame number and not a sample number.
        frame.put(0x3FFE, 14);
        frame.put(0, 2);
        frame.put(7, 4); // block size in 16 bits after the header
        frame.put(0, 4); // sample rate from STREAMINFO
        frame.put(1, 4); // left, right
        frame.put(4, 3); // 16 bits
        frame.put(0, 1);
        // The frame number in UTF-8's coding, which three bytes take up to 65535.
        if (number < 0x80) {
            frame.put(number, 8);
        } else if (number < 0x800) {
            // Frame 200 becomes C3 88: its upper bits, 3, go into the first byte and its lower
            // six, 8, into the second.
            frame.put(0xC0 | (number >> 6), 8);
            frame.put(0x80 | (number & 0x3F), 8);
        } else if (number < 0x10000) {
            frame.put(0xE0 | (number >> 12), 8);
            frame.put(0x80 | ((number >> 6) & 0x3F), 8);
            frame.put(0x80 | (number & 0x3F), 8);
        } else {
            throw std::logic_error("the test FLAC writer numbers at most 65536 frames");
        }
        frame.put(size - 1, 16);
        // Covers the header so far, which ends on a whole byte because the fields before the frame
        // number make exactly 32 bits.
        frame.put(crc8(frame.bytes().data(), frame.bytes().size()), 8);
        for (int channel = 0; channel < 2; ++channel) {
            frame.put(0, 1);
            frame.put(1, 6); // verbatim
            frame.put(0, 1);
            for (ma_uint32 i = 0; i < size; ++i) {
                frame.put(
                    static_cast<std::uint16_t>(samples[(start + i) * 2 + static_cast<ma_uint64>(channel)]),
                    16);
            }
        }
        // Covers everything in the frame, the header and its checksum included. Subframe headers
        // take 8 bits and samples 16, so no padding is needed before it.
        frame.put(crc16(frame.bytes().data(), frame.bytes().size()), 16);
        out.insert(out.end(), frame.bytes().begin(), frame.bytes().end());
    }
    writeBytes(path, out);
}

// A frame decodes to 1152 samples, 24 ms at this rate, so ten frames make 240 ms.
void writeSilentMp3(const std::string& path, int frames) {
    // 128 kbit/s at 48000 Hz, mono, no CRC: 384 bytes a frame, side information and main data all zero.
    std::vector<unsigned char> out;
    for (int i = 0; i < frames; ++i) {
        unsigned char header[4] = {0xFF, 0xFB, 0x94, 0xC0};
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), 380, 0);
    }
    writeBytes(path, out);
}

// The random name keeps test processes that run side by side out of each other's folder.
ScratchFolder::ScratchFolder() {
    std::random_device random;
    std::string name = "vensara_audio_" + std::to_string(random()) + std::to_string(random());
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    std::u8string utf8 = folder.u8string();
    m_path.assign(utf8.begin(), utf8.end());
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    std::error_code ignored;
    std::filesystem::remove_all(pathOf(m_path), ignored);
}

std::string ScratchFolder::file(const std::string& name) const {
    return m_path + "/" + name;
}

} // namespace vensara::audio::testing
