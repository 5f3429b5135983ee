// A stand-in for the engine library, with the engine's exports: it records every call with its arguments and
// answers what the test chose. The stub_ functions are how the test talks to it. Calls and answers are
// guarded by one mutex, as the decoding exports are called from worker threads.
#include <vensara_audio.h>

#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

// C linkage keeps each name unmangled, so that a lookup by plain name finds it, and the attribute
// exports it even where the build hides symbols by default.
#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {

struct StubDevice {
    std::string id;
    std::string name;
    int32_t isDefault = 0;
    int32_t channels = 2;
};

// The transport as the engine keeps it, on a clock that only the test moves: vn_start notes the start a lead
// ahead of the clock, unless it runs from that position already, and vn_position answers the time heard.
struct StubTransport {
    // In seconds. With the clock at 2, vn_start(10) sets startClock to 2.05, so the position reads
    // 9.95 at once and 10 after an advance of 0.05.
    static constexpr double kStartLead = 0.05;

    double clock = 0;
    double startClock = 0;
    double startPosition = 0;
    bool running = false;

    // When stopped, this is the position of the last start, not the one reached: started at 10 and
    // advanced by 1.05 it gives 11, and after vn_stop 10 again.
    double position() const { return running ? startPosition + clock - startClock : startPosition; }
};

struct Stub {
    std::vector<std::string> calls;
    StubTransport transport;
    // Keyed by "function" or by "function:text", where the text is the call's first argument.
    std::map<std::string, double> answers;
    std::vector<StubDevice> devices[2]; // by kind: inputs, outputs
};

// One state for each loaded copy of the library, built at first use. It outlives single tests,
// hence stub_reset.
Stub& stub() {
    static Stub state;
    return state;
}

// Not recursive: code that holds it must not call record() or answer(), which lock it themselves.
std::mutex& stubMutex() {
    static std::mutex mutex;
    return mutex;
}

// Without a given precision, to_chars writes the shortest text that reads back as the same value,
// whatever the locale: 0.5 gives "0.5" and 1.0 gives "1". It adds no terminating zero, so the
// string is built from the two ends.
template <typename Number> std::string textOf(Number value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The quotes keep an empty text ('') apart from a null pointer, and a text that reads (null) apart
// from both.
std::string textOf(const char* text) {
    return text == nullptr ? "(null)" : "'" + std::string(text) + "'";
}

void record(std::string call) {
    const std::lock_guard lock(stubMutex());
    stub().calls.push_back(std::move(call));
}

// A lane "audio-1" with gain 0.5 gives "vn_lane_gain 'audio-1' 0.5". The name must end at the
// first space, as StubEngine::callsOf cuts it there.
template <typename... Arguments> std::string callText(const char* name, Arguments... arguments) {
    std::string text = name;
    ((text += " " + textOf(arguments)), ...);
    return text;
}

// The chosen answer for this call: the one given for the function and its first text argument, else the
// one for the function, else the fallback.
double answer(const char* name, double fallback, const char* key = nullptr) {
    // Held until the value is copied out, since the iterators point into the shared map.
    const std::lock_guard lock(stubMutex());
    const Stub& state = stub();
    if (key != nullptr) {
        if (const auto found = state.answers.find(std::string(name) + ":" + key);
            found != state.answers.end()) {
            return found->second;
        }
    }
    const auto found = state.answers.find(name);
    return found != state.answers.end() ? found->second : fallback;
}

// Records first, then looks up the answer, so a call that is told to fail is still listed. The
// lock is taken once for each step, so another thread's call may come in between. Answer and
// fallback both pass through double: whole numbers are exact up to 2^53, and a fraction is cut off
// for integer results.
template <typename Result, typename... Arguments>
Result answered(const char* name, Result fallback, Arguments... arguments) {
    record(callText(name, arguments...));
    const char* key = nullptr;
    // An export without arguments has no first tuple element, and naming its type would not
    // compile.
    if constexpr (sizeof...(Arguments) > 0) {
        using First = std::tuple_element_t<0, std::tuple<Arguments...>>;
        // Calls that begin with a number, such as vn_start, get no key and can be answered by
        // function name only.
        if constexpr (std::is_same_v<First, const char*>) {
            const char* text = std::get<0>(std::tuple<Arguments...>(arguments...));
            // A null key would mean "no text argument" to answer(). This way a test can choose an
            // answer for null alone, with "vn_monitor_start:(null)".
            key = text != nullptr ? text : "(null)"; // as the call shows it
        }
    }
    return static_cast<Result>(answer(name, static_cast<double>(fallback), key));
}

// The index is checked for being negative before the cast, which would turn -1 into a huge number.
// The pointer holds until a device of that kind is added or the stub is reset.
const StubDevice* deviceAt(int32_t kind, int32_t index) {
    const std::vector<StubDevice>& list = stub().devices[kind != 0 ? 1 : 0];
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
               ? &list[static_cast<std::size_t>(index)]
               : nullptr;
}

} // namespace

// Also sets the clock back to 0 and drops devices and answers. Pointers handed out earlier by
// stub_call or the device exports are then invalid.
STUB_API void stub_reset() {
    const std::lock_guard lock(stubMutex());
    stub() = Stub{};
}

// An answer is not used up by a call: it holds until it is replaced or the stub is reset.
STUB_API void stub_answer(const char* key, double value) {
    const std::lock_guard lock(stubMutex());
    stub().answers[key] = value;
}

// Devices are numbered from 0 within their kind, in the order added.
STUB_API void stub_add_device(int32_t kind, const char* id, const char* name, int32_t isDefault,
                              int32_t channels) {
    stub().devices[kind != 0 ? 1 : 0].push_back({id, name, isDefault, channels});
}

// The clock moves while the transport is stopped too; only a running transport's position follows
// it.
STUB_API void stub_advance(double seconds) {
    stub().transport.clock += seconds;
}

// Answers, devices and the transport stay as they are.
STUB_API void stub_clear_calls() {
    const std::lock_guard lock(stubMutex());
    stub().calls.clear();
}

STUB_API int32_t stub_call_count() {
    const std::lock_guard lock(stubMutex());
    return static_cast<int32_t>(stub().calls.size());
}

// The text belongs to the list, so the caller must copy it before another call is recorded or the
// list is cleared.
STUB_API const char* stub_call(int32_t index) {
    const std::lock_guard lock(stubMutex());
    return stub().calls.at(static_cast<std::size_t>(index)).c_str();
}

extern "C" {

VN_API int32_t vn_init(void) {
    return answered<int32_t>("vn_init", 0);
}
VN_API int32_t vn_restart(void) {
    return answered<int32_t>("vn_restart", 0);
}
VN_API void vn_shutdown(void) {
    record("vn_shutdown");
}
VN_API int32_t vn_lane_gain(const char* lane, float gain) {
    return answered<int32_t>("vn_lane_gain", 0, lane, gain);
}
VN_API int32_t vn_lane_route(const char* lane, const char* device_id, int32_t first_channel, int32_t width) {
    return answered<int32_t>("vn_lane_route", 0, lane, device_id, first_channel, width);
}
VN_API double vn_output_level(void) {
    return answered<double>("vn_output_level", 0.0);
}
VN_API int32_t vn_outputs_running(void) {
    return answered<int32_t>("vn_outputs_running", 1);
}
VN_API int32_t vn_load(const char* clip, const char* path) {
    return answered<int32_t>("vn_load", 0, clip, path);
}
VN_API int32_t vn_file_ms(const char* path) {
    return answered<int32_t>("vn_file_ms", 1000, path);
}
// A decoding holds memory of its own, so that one never freed shows as a leak.
struct vn_decoded {
    std::string path;
};
VN_API int32_t vn_decode(const char* path, vn_decoded** out) {
    // Any answer but 0 leaves *out null, so a failed decoding has nothing to free. The path is
    // kept for vn_publish to show.
    const int32_t result = answered<int32_t>("vn_decode", 0, path);
    *out = result == 0 ? new vn_decoded{path} : nullptr;
    return result;
}
// Leaves no entry in the calls; null is allowed.
VN_API void vn_decoded_free(vn_decoded* decoded) {
    delete decoded;
}
// Takes over the decoding and frees it whatever the answer, so the caller must not free it again,
// even after a failure.
VN_API int32_t vn_publish(const char* clip, vn_decoded* decoded) {
    const int32_t result =
        answered<int32_t>("vn_publish", 0, clip, decoded != nullptr ? decoded->path.c_str() : nullptr);
    delete decoded;
    return result;
}
VN_API void vn_unload(const char* clip) {
    record(callText("vn_unload", clip));
}
VN_API int32_t vn_duration_ms(const char* clip) {
    return answered<int32_t>("vn_duration_ms", 1000, clip);
}
// `out` must hold 2 * count floats. Pair i is -i and i, so a count of 3 ends with -2, 2; with an
// answer other than 0 nothing is written.
VN_API int32_t vn_peaks(const char* clip, float* out, int32_t count) {
    const int32_t result = answered<int32_t>("vn_peaks", 0, clip, count);
    if (result == 0) {
        for (int32_t i = 0; i < count; ++i) {
            out[2 * i] = -static_cast<float>(i);
            out[2 * i + 1] = static_cast<float>(i);
        }
    }
    return result;
}
VN_API int32_t vn_schedule(const char* clip, const char* lane, double clip_time, double position, double crop,
                           double heard) {
    return answered<int32_t>("vn_schedule", 0, clip, lane, clip_time, position, crop, heard);
}
VN_API int32_t vn_start(double position) {
    StubTransport& transport = stub().transport;
    // A repeated start from the same position must not set the time heard back. The comparison is
    // exact.
    if (!transport.running || position != transport.startPosition) {
        transport.startClock = transport.clock + StubTransport::kStartLead;
        transport.startPosition = position;
    }
    transport.running = true;
    // The transport already runs by now, even if the chosen answer is a failure.
    return answered<int32_t>("vn_start", 0, position);
}
VN_API void vn_stop(void) {
    stub().transport.running = false;
    record("vn_stop");
}
// A chosen answer overrides the transport and stays fixed however far the clock is advanced.
VN_API double vn_position(void) {
    return answered<double>("vn_position", stub().transport.position());
}
VN_API int32_t vn_preview(const char* clip) {
    return answered<int32_t>("vn_preview", 0, clip);
}
VN_API void vn_preview_stop(void) {
    record("vn_preview_stop");
}
// Gives back beats_per_bar unless a test chose otherwise.
VN_API int32_t vn_settings(double bpm, int32_t click_enabled, int32_t beats_per_bar, int32_t beat_unit,
                           float volume) {
    return answered<int32_t>("vn_settings", beats_per_bar, bpm, click_enabled, beats_per_bar, beat_unit,
                             volume);
}
VN_API int32_t vn_click_voice(int32_t cymbal) {
    return answered<int32_t>("vn_click_voice", cymbal, cymbal);
}
VN_API int64_t vn_beat_origin(double origin, int64_t beat_index) {
    return answered<int64_t>("vn_beat_origin", beat_index, origin, beat_index);
}
VN_API int32_t vn_metronome_route(const char* device_id, int32_t first_channel, int32_t width) {
    return answered<int32_t>("vn_metronome_route", 0, device_id, first_channel, width);
}
VN_API int32_t vn_refresh_devices(void) {
    return answered<int32_t>("vn_refresh_devices", 0);
}
// The device exports answer from the added devices alone; stub_answer has no effect on them. Any
// kind but 0 means outputs.
VN_API int32_t vn_device_count(int32_t kind) {
    record(callText("vn_device_count", kind));
    return static_cast<int32_t>(stub().devices[kind != 0 ? 1 : 0].size());
}
// An unknown index gives an empty text rather than null, so the result can always be read as a
// string.
VN_API const char* vn_device_id(int32_t kind, int32_t index) {
    record(callText("vn_device_id", kind, index));
    const StubDevice* device = deviceAt(kind, index);
    return device != nullptr ? device->id.c_str() : "";
}
VN_API const char* vn_device_name(int32_t kind, int32_t index) {
    record(callText("vn_device_name", kind, index));
    const StubDevice* device = deviceAt(kind, index);
    return device != nullptr ? device->name.c_str() : "";
}
VN_API int32_t vn_device_is_default(int32_t kind, int32_t index) {
    record(callText("vn_device_is_default", kind, index));
    const StubDevice* device = deviceAt(kind, index);
    return device != nullptr ? device->isDefault : 0;
}
// Looks among the outputs only, as it takes no kind.
VN_API int32_t vn_device_channels(int32_t index) {
    record(callText("vn_device_channels", index));
    const StubDevice* device = deviceAt(1, index);
    return device != nullptr ? device->channels : 0;
}
VN_API int32_t vn_monitor_start(const char* device_id) {
    return answered<int32_t>("vn_monitor_start", 0, device_id);
}
VN_API void vn_monitor_stop(void) {
    record("vn_monitor_stop");
}
VN_API int32_t vn_monitor_running(void) {
    return answered<int32_t>("vn_monitor_running", 0);
}
VN_API double vn_input_level(void) {
    return answered<double>("vn_input_level", 0.0);
}
VN_API int32_t vn_record_start(const char* device_id) {
    return answered<int32_t>("vn_record_start", 0, device_id);
}
// Only the call is recorded: no file is written at the path.
VN_API int32_t vn_record_stop(const char* path) {
    return answered<int32_t>("vn_record_stop", 1500, path);
}
VN_API void vn_record_cancel(void) {
    record("vn_record_cancel");
}

} // extern "C"
