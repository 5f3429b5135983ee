/*
 * Meters a capture device for the input monitor, and records another into a mono take held in
 * memory. The two device callbacks write a peak or samples, while the exported functions open and
 * close the devices and keep the plain flags that say which device exists. Both sides meet in the
 * atomic peak and in the take's samples and count. A stopped take stays unwritten until it is
 * written, cancelled or replaced by a new recording, and its buffer is reused from take to take.
 */
#include "capture.h"

#include "backend.h"
#include "engine_state.h"
#include "graph_nodes.h"
#include "wav_writer.h"

#include <vensara_audio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vensara::audio {

namespace {

// The mono sample of one interleaved capture frame: the average of its channels.
float monoSample(const float* frame, ma_uint32 channels) {
    // Needs at least one channel, as the sum is divided by the count. Channels in opposite phase
    // cancel: a frame of 0.5 and -0.5 gives 0.
    float sum = 0.0f;
    for (ma_uint32 channel = 0; channel < channels; ++channel) {
        sum += frame[channel];
    }
    return sum / static_cast<float>(channels);
}

void monitorData(ma_device* device, void*, const void* input, ma_uint32 frames) {
    auto* monitor = static_cast<InputMonitor*>(device->pUserData);
    const auto* samples = static_cast<const float*>(input);
    const ma_uint32 channels = device->capture.channels;
    float peak = 0.0f;
    for (ma_uint32 i = 0; i < frames; ++i) {
        // Measured on the mono mix, so that the level shown is that of the samples a take would
        // hold.
        peak = std::max(peak, std::fabs(monoSample(samples + i * channels, channels)));
    }
    raisePeak(monitor->peak, peak);
}

void recorderData(ma_device* device, void*, const void* input, ma_uint32 frames) {
    auto* take = static_cast<TakeBuffer*>(device->pUserData);
    const auto* samples = static_cast<const float*>(input);
    const ma_uint32 channels = device->capture.channels;
    // Relaxed is enough here: while the device runs, this callback is the only one to change the
    // count.
    ma_uint64 count = take->count.load(std::memory_order_relaxed);
    // A full buffer drops the rest without stopping the device: with room for 100 frames, a block
    // of 480 keeps 100 and later blocks keep 0. The count thus stays within the capacity and the
    // subtraction cannot wrap.
    ma_uint64 kept = std::min<ma_uint64>(frames, take->capacity - count);
    for (ma_uint64 i = 0; i < kept; ++i) {
        take->samples[count + i] = monoSample(samples + i * channels, channels);
    }
    // Stored after the samples and with release order, so that a reader that acquires this count
    // sees every sample below it.
    take->count.store(count + kept, std::memory_order_release);
}

double largestMagnitude(const float* samples, ma_uint64 count) {
    float peak = 0.0f;
    for (ma_uint64 i = 0; i < count; ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

// The capture stream's formats while a take records: what the recorder receives, or what the back end
// delivers.
int32_t whileRecording(int32_t value) {
    // The device's fields mean something only while it is open, hence -1 at other times.
    return engineState().recorder.recording ? value : -1;
}

} // namespace

void closeMonitor() {
    InputMonitor& monitor = engineState().monitor;
    if (monitor.running) {
        ma_device_uninit(&monitor.device);
        monitor.running = false;
    }
    // Cleared after the device is gone, or a last callback could raise it again.
    monitor.peak.store(0.0f, std::memory_order_relaxed);
}

void cancelTake() {
    Recorder& recorder = engineState().recorder;
    if (recorder.recording) {
        // The device goes first: a callback still running would store its own count over the 0.
        ma_device_uninit(&recorder.device);
        recorder.recording = false;
        recorder.take.count.store(0, std::memory_order_relaxed);
    } else if (recorder.unwritten) {
        recorder.take.count.store(0, std::memory_order_relaxed);
    }
    // A take that was already written keeps its count, so its length and peaks can still be asked
    // for.
    recorder.unwritten = false;
}

// The recorder's device must be closed by now, since its callback writes into this memory.
void freeTakeBuffer() {
    TakeBuffer& take = engineState().recorder.take;
    std::free(take.samples);
    take.samples = nullptr;
    take.capacity = 0;
    take.count.store(0, std::memory_order_relaxed);
}

} // namespace vensara::audio

using namespace vensara::audio;

extern "C" {

VN_API int32_t vn_monitor_start(const char* device_id) {
    EngineState& state = engineState();
    if (!state.initialised) {
        return -1;
    }
    // An earlier monitor is closed even if the new device then fails to open.
    closeMonitor();
    InputMonitor& monitor = state.monitor;
    if (initCaptureDevice(device_id, monitorData, &monitor, monitor.device) != MA_SUCCESS) {
        return -1;
    }
    if (ma_device_start(&monitor.device) != MA_SUCCESS) {
        ma_device_uninit(&monitor.device);
        return -1;
    }
    monitor.peak.store(0.0f, std::memory_order_relaxed);
    // Set only once the device has started, so that closeMonitor does not uninitialise one that
    // was already released on a failure path.
    monitor.running = true;
    return 0;
}

VN_API void vn_monitor_stop(void) {
    closeMonitor();
}

VN_API int32_t vn_monitor_running(void) {
    return engineState().monitor.running ? 1 : 0;
}

VN_API double vn_input_level(void) {
    return takePeak(engineState().monitor.peak);
}

VN_API int32_t vn_record_start(const char* device_id) {
    EngineState& state = engineState();
    Recorder& recorder = state.recorder;
    if (!state.initialised || recorder.recording) {
        return -1;
    }
    TakeBuffer& take = recorder.take;
    // Allocated for the first take and kept, so that later ones start without allocating.
    if (take.samples == nullptr) {
        take.samples = static_cast<float*>(std::malloc(kTakeCapacity * sizeof(float)));
        if (take.samples == nullptr) {
            return -1;
        }
        take.capacity = kTakeCapacity;
    }
    // A take that was never written gives way to the new one.
    recorder.unwritten = false;
    // The callback appends at the count, so it must be 0 before the device starts. If the device
    // then fails, the earlier take is already lost.
    take.count.store(0, std::memory_order_relaxed);
    if (initCaptureDevice(device_id, recorderData, &take, recorder.device) != MA_SUCCESS) {
        return -1;
    }
    if (ma_device_start(&recorder.device) != MA_SUCCESS) {
        ma_device_uninit(&recorder.device);
        return -1;
    }
    recorder.recording = true;
    return 0;
}

// Also accepts a take stopped earlier: a null path stops and keeps the take, and a later call with
// a path writes it.
VN_API int32_t vn_record_stop(const char* path) {
    Recorder& recorder = engineState().recorder;
    if (recorder.recording) {
        // The device is gone before the file is touched, so the capture thread has finished with the buffer.
        ma_device_uninit(&recorder.device);
        recorder.recording = false;
        recorder.unwritten = recorder.take.count.load(std::memory_order_acquire) > 0;
    }
    if (!recorder.unwritten) {
        return -1;
    }
    ma_uint64 count = recorder.take.count.load(std::memory_order_relaxed);
    if (path != nullptr) {
        ma_result written = writeTake(path, recorder.take.samples, count);
        if (written != MA_SUCCESS) {
            // The take stays unwritten, so the caller can try again with another path.
            return written;
        }
        recorder.unwritten = false;
    }
    return millisecondsOf(static_cast<double>(count));
}

VN_API void vn_record_cancel(void) {
    cancelTake();
}

VN_API int32_t vn_record_running(void) {
    return engineState().recorder.recording ? 1 : 0;
}

VN_API int32_t vn_record_ms(void) {
    return millisecondsOf(
        static_cast<double>(engineState().recorder.take.count.load(std::memory_order_acquire)));
}

VN_API double vn_record_peak(void) {
    const TakeBuffer& take = engineState().recorder.take;
    // Works during a recording, as samples below the count no longer change. With a count of 0 the
    // buffer, which may be null, is not read.
    return largestMagnitude(take.samples, take.count.load(std::memory_order_acquire));
}

VN_API double vn_record_recent_peak(int32_t count) {
    const TakeBuffer& take = engineState().recorder.take;
    ma_uint64 recorded = take.count.load(std::memory_order_acquire);
    if (recorded == 0) {
        return 0.0;
    }
    // A count below 1 is taken as 1 and one beyond the take as all of it. Of 1000 samples, a count
    // of 480 scans 520 to 999. The return above keeps the clamp's upper bound from falling below
    // its lower one.
    ma_uint64 last = std::clamp<ma_uint64>(count > 0 ? static_cast<ma_uint64>(count) : 1, 1, recorded);
    return largestMagnitude(take.samples + (recorded - last), last);
}

VN_API int32_t vn_record_device_format(void) {
    return whileRecording(engineState().recorder.device.capture.format);
}

VN_API int32_t vn_record_device_channels(void) {
    return whileRecording(static_cast<int32_t>(engineState().recorder.device.capture.channels));
}

VN_API int32_t vn_record_device_rate(void) {
    return whileRecording(static_cast<int32_t>(engineState().recorder.device.sampleRate));
}

VN_API int32_t vn_record_internal_format(void) {
    return whileRecording(engineState().recorder.device.capture.internalFormat);
}

VN_API int32_t vn_record_internal_channels(void) {
    return whileRecording(static_cast<int32_t>(engineState().recorder.device.capture.internalChannels));
}

VN_API int32_t vn_record_internal_rate(void) {
    return whileRecording(static_cast<int32_t>(engineState().recorder.device.capture.internalSampleRate));
}

} // extern "C"
