/*
 * Binds the host to the audio engine library through function addresses found at run time. Opening
 * a folder yields a shared binding, and each operation fetches its export from a table of slots,
 * converts the arguments to C types and turns the answer into a bool, number or copied value.
 * Decoding is split off: the binding hands out a small object with ready addresses, whose results
 * own the engine's memory until they are published back. Slots are filled without a lock, which is
 * why the binding itself stays on one thread.
 */
#include "native_audio.h"

#include "dynamic_library.h"
#include "errors.h"
#include "platform_error.h"
#include "text.h"
#include "utf8_path.h"

#include <vensara_audio.h>

#include <QCoreApplication>

#include <map>
#include <utility>

namespace vensara {
namespace {

// One export: its name and, once looked up, its address with the type of its declaration in the header.
template <typename Signature> struct Export {
    const char* name;
    // Null means not looked up yet, or not found at the last attempt.
    Signature* function = nullptr;
};

// Copies a text of the engine into a string of our own, so that nothing depends on how long the
// engine keeps its buffer. The word in what only completes the error message.
std::string copiedText(const char* text, const char* what) {
    if (text == nullptr) {
        throw FormatError(std::string("The audio engine gave no device ") + what + ".");
    }
    std::string copy(text);
    if (!text::isValidUtf8(copy)) {
        throw FormatError(std::string("The audio engine gave a device ") + what + " that is not UTF-8.");
    }
    return copy;
}

} // namespace

// The table of exports and the source they come from. decltype only reads a declaration, so each
// slot gets the exact signature from the engine's header without the host linking to the function.
// A new export needs a slot here, with the name spelled as the library exports it.
struct NativeAudio::Exports {
    Export<decltype(vn_init)> init{"vn_init"};
    Export<decltype(vn_shutdown)> shutdown{"vn_shutdown"};
    Export<decltype(vn_restart)> restart{"vn_restart"};
    Export<decltype(vn_refresh_devices)> refreshDevices{"vn_refresh_devices"};
    Export<decltype(vn_device_count)> deviceCount{"vn_device_count"};
    Export<decltype(vn_device_id)> deviceId{"vn_device_id"};
    Export<decltype(vn_device_name)> deviceName{"vn_device_name"};
    Export<decltype(vn_device_is_default)> deviceIsDefault{"vn_device_is_default"};
    Export<decltype(vn_device_channels)> deviceChannels{"vn_device_channels"};
    Export<decltype(vn_load)> load{"vn_load"};
    Export<decltype(vn_file_ms)> fileMs{"vn_file_ms"};
    Export<decltype(vn_decode)> decode{"vn_decode"};
    Export<decltype(vn_decoded_free)> decodedFree{"vn_decoded_free"};
    Export<decltype(vn_publish)> publish{"vn_publish"};
    Export<decltype(vn_unload)> unload{"vn_unload"};
    Export<decltype(vn_duration_ms)> durationMs{"vn_duration_ms"};
    Export<decltype(vn_peaks)> peaks{"vn_peaks"};
    Export<decltype(vn_lane_gain)> laneGain{"vn_lane_gain"};
    Export<decltype(vn_lane_route)> laneRoute{"vn_lane_route"};
    Export<decltype(vn_metronome_route)> metronomeRoute{"vn_metronome_route"};
    Export<decltype(vn_settings)> settings{"vn_settings"};
    Export<decltype(vn_click_voice)> clickVoice{"vn_click_voice"};
    Export<decltype(vn_beat_origin)> beatOrigin{"vn_beat_origin"};
    Export<decltype(vn_start)> start{"vn_start"};
    Export<decltype(vn_stop)> stop{"vn_stop"};
    Export<decltype(vn_schedule)> schedule{"vn_schedule"};
    Export<decltype(vn_position)> position{"vn_position"};
    Export<decltype(vn_preview)> preview{"vn_preview"};
    Export<decltype(vn_preview_stop)> previewStop{"vn_preview_stop"};
    Export<decltype(vn_record_start)> recordStart{"vn_record_start"};
    Export<decltype(vn_record_stop)> recordStop{"vn_record_stop"};
    Export<decltype(vn_record_cancel)> recordCancel{"vn_record_cancel"};
    Export<decltype(vn_outputs_running)> outputsRunning{"vn_outputs_running"};
    Export<decltype(vn_output_level)> outputLevel{"vn_output_level"};
    Export<decltype(vn_monitor_running)> monitorRunning{"vn_monitor_running"};
    Export<decltype(vn_monitor_start)> monitorStart{"vn_monitor_start"};
    Export<decltype(vn_monitor_stop)> monitorStop{"vn_monitor_stop"};
    Export<decltype(vn_input_level)> inputLevel{"vn_input_level"};

    Lookup lookup;

    explicit Exports(Lookup source)
        : lookup(std::move(source)) {}

    // Returns the cached address, or looks it up and stores it. It throws before storing anything,
    // so a missing export is searched for again at the next use. It can be const because the slot
    // to fill comes in as a separate, mutable reference.
    template <typename Signature> Signature* get(Export<Signature>& slot) const {
        if (slot.function == nullptr) {
            void* address = lookup(slot.name);
            if (address == nullptr) {
                throw ArgumentError(std::string("The audio engine library has no function ") + slot.name +
                                    ".");
            }
            slot.function = reinterpret_cast<Signature*>(address);
        }
        return slot.function;
    }
};

std::filesystem::path engineLibraryName() {
#ifdef _WIN32
    return L"vensara_audio.dll";
#else
    return "libvensara_audio.so";
#endif
}

std::filesystem::path executableFolder() {
    // Qt's text is passed on as UTF-8, so a folder name outside the system's code page survives.
    return platform::pathFromUtf8(QCoreApplication::applicationDirPath().toStdString());
}

std::shared_ptr<NativeAudio> NativeAudio::open(const std::filesystem::path& folder) {
    // Called on the UI thread only. The library is never unloaded: the engine's device threads may outlive
    // any owner of ours.
    static std::map<std::filesystem::path, std::shared_ptr<NativeAudio>> opened;
    const std::filesystem::path file = folder / engineLibraryName();
    // Callers that pass the same folder share one binding, and with it the addresses already
    // found.
    if (const auto found = opened.find(file); found != opened.end()) {
        return found->second;
    }
    std::shared_ptr<platform::DynamicLibrary> library;
    try {
        library = std::make_shared<platform::DynamicLibrary>(platform::DynamicLibrary::load(file));
    } catch (const platform::PlatformError&) {
        // Only a failure of the platform layer becomes null; other exceptions, such as running out
        // of memory, reach the caller.
        return nullptr;
    }
    auto native =
        std::make_shared<NativeAudio>([library](const char* name) { return library->symbol(name); });
    // Stored only after the load succeeded; a failed load leaves no entry that would block a later
    // attempt.
    opened.emplace(file, native);
    return native;
}

// Looks nothing up, so a binding can be made even over a source that lacks some exports.
NativeAudio::NativeAudio(Lookup lookup)
    : m_exports(std::make_unique<Exports>(std::move(lookup))) {}

// Defined here because Exports is only declared in the header, and unique_ptr needs the complete
// type to delete it.
NativeAudio::~NativeAudio() = default;

bool NativeAudio::init() {
    // The inner call fetches the address and the second pair of parentheses calls it, so a missing
    // export throws before the engine is entered. The other operations follow the same pattern.
    return m_exports->get(m_exports->init)() == 0;
}

bool NativeAudio::restart() {
    return m_exports->get(m_exports->restart)() == 0;
}

void NativeAudio::shutdown() {
    m_exports->get(m_exports->shutdown)();
}

// Refreshes the engine's list first, then reads it entry by entry. A text that copiedText refuses
// ends the whole call, so the caller gets either every device or an exception, never a partial
// list.
std::vector<NativeDevice> NativeAudio::devices(bool outputs) {
    Exports& e = *m_exports;
    if (e.get(e.refreshDevices)() != 0) {
        return {};
    }
    // The engine numbers outputs and inputs separately; this value picks the list that each index
    // below counts in.
    const int32_t kind = outputs ? 1 : 0;
    std::vector<NativeDevice> devices;
    for (int32_t i = 0; i < e.get(e.deviceCount)(kind); ++i) {
        NativeDevice device;
        device.id = copiedText(e.get(e.deviceId)(kind, i), "id");
        device.label = copiedText(e.get(e.deviceName)(kind, i), "name");
        device.isDefault = e.get(e.deviceIsDefault)(kind, i) == 1;
        // The channel export takes no kind, as it is asked about outputs only.
        device.channels = outputs ? e.get(e.deviceChannels)(i) : 2;
        devices.push_back(std::move(device));
    }
    return devices;
}

// std::string's own buffer is the NUL-terminated UTF-8 copy that each call needs; it is freed when the
// argument goes, whether the call returned or threw.
bool NativeAudio::load(const std::string& clip, const std::string& path) {
    return m_exports->get(m_exports->load)(clip.c_str(), path.c_str()) == 0;
}

// Taking the pointer leaves null in the source, so only one of the two objects frees the decoding.
// The free function may stay in both, since it is used only with a pointer that is not null.
DecodedClip::DecodedClip(DecodedClip&& other) noexcept
    : m_decoded(std::exchange(other.m_decoded, nullptr))
    , m_free(other.m_free) {}

DecodedClip& DecodedClip::operator=(DecodedClip&& other) noexcept {
    if (this != &other) {
        // The old decoding moves into a local that frees it at the end of this block, with the
        // free function it came with, before m_free is replaced.
        DecodedClip dropped(std::move(*this));
        m_decoded = std::exchange(other.m_decoded, nullptr);
        m_free = other.m_free;
    }
    return *this;
}

DecodedClip::~DecodedClip() {
    // An empty or moved-from clip may have no free function either, so the pointer is tested
    // first.
    if (m_decoded != nullptr) {
        m_free(m_decoded);
    }
}

vn_decoded* DecodedClip::release() {
    // Once null is left behind, the destructor frees nothing and a second call returns null.
    return std::exchange(m_decoded, nullptr);
}

// Works on the clip's own members and locals alone, with no access to the binding's slots, so it
// can run while the UI thread fills them.
DecodedClip ClipDecoder::decode(const std::string& path) const {
    vn_decoded* decoded = nullptr;
    if (m_decode(path.c_str(), &decoded) != 0) {
        return {};
    }
    return {decoded, m_free};
}

// All three lookups happen now, so a missing export throws here and not later on a worker. The
// free function goes along because every decoded clip needs it to release its memory.
ClipDecoder NativeAudio::decoder() {
    Exports& e = *m_exports;
    return {e.get(e.fileMs), e.get(e.decode), e.get(e.decodedFree)};
}

bool NativeAudio::publish(const std::string& clip, DecodedClip decoded) {
    // Looked up before the decoding is released: if the export is missing, the exception leaves
    // decoded as the owner and its destructor frees the memory.
    auto* function = m_exports->get(m_exports->publish);
    // From here on the binding no longer frees the decoding, whatever the engine answers.
    return function(clip.c_str(), decoded.release()) == 0;
}

int NativeAudio::fileMs(const std::string& path) {
    return m_exports->get(m_exports->fileMs)(path.c_str());
}

void NativeAudio::unload(const std::string& clip) {
    m_exports->get(m_exports->unload)(clip.c_str());
}

int NativeAudio::durationMs(const std::string& clip) {
    return m_exports->get(m_exports->durationMs)(clip.c_str());
}

std::optional<std::vector<float>> NativeAudio::peaks(const std::string& clip, int count) {
    auto* function = m_exports->get(m_exports->peaks);
    // Two floats per bucket, so a count of 3 gives 6. A count of zero or less gives an empty
    // buffer instead of wrapping to a huge size, and the engine still receives the count as it was
    // passed.
    std::vector<float> buckets(count > 0 ? 2 * static_cast<std::size_t>(count) : 0, 0.0f);
    if (function(clip.c_str(), buckets.data(), count) != 0) {
        return std::nullopt;
    }
    return buckets;
}

bool NativeAudio::laneGain(const std::string& lane, double gain) {
    // The engine takes gains as float, so the double is narrowed here.
    return m_exports->get(m_exports->laneGain)(lane.c_str(), static_cast<float>(gain)) == 0;
}

bool NativeAudio::routeLane(const std::string& lane, const std::string& device, int firstChannel, int width) {
    return m_exports->get(m_exports->laneRoute)(lane.c_str(), device.c_str(), firstChannel, width) == 0;
}

bool NativeAudio::routeMetronome(const std::string& device, int firstChannel, int width) {
    return m_exports->get(m_exports->metronomeRoute)(device.c_str(), firstChannel, width) == 0;
}

void NativeAudio::settings(double bpm, bool clickEnabled, int beatsPerBar, int beatUnit, double volume) {
    // The switch crosses as 1 or 0, because the C interface has no bool for it.
    m_exports->get(m_exports->settings)(bpm, clickEnabled ? 1 : 0, beatsPerBar, beatUnit,
                                        static_cast<float>(volume));
}

void NativeAudio::clickVoice(bool cymbal) {
    m_exports->get(m_exports->clickVoice)(cymbal ? 1 : 0);
}

void NativeAudio::beatOrigin(double originSeconds, std::int64_t beatIndex) {
    m_exports->get(m_exports->beatOrigin)(originSeconds, beatIndex);
}

void NativeAudio::start(double positionSeconds) {
    m_exports->get(m_exports->start)(positionSeconds);
}

void NativeAudio::stop() {
    m_exports->get(m_exports->stop)();
}

bool NativeAudio::schedule(const std::string& clip, const std::string& lane, double clipTime, double position,
                           double crop, double heard) {
    return m_exports->get(m_exports->schedule)(clip.c_str(), lane.c_str(), clipTime, position, crop, heard) ==
           0;
}

double NativeAudio::position() {
    return m_exports->get(m_exports->position)();
}

bool NativeAudio::preview(const std::string& clip) {
    return m_exports->get(m_exports->preview)(clip.c_str()) == 0;
}

void NativeAudio::previewStop() {
    m_exports->get(m_exports->previewStop)();
}

bool NativeAudio::recordStart(const std::string& inputDevice) {
    return m_exports->get(m_exports->recordStart)(inputDevice.c_str()) == 0;
}

// Uses the same export as recordStop; the null path is what asks for a stop without writing a
// file.
int NativeAudio::recordHold() {
    return m_exports->get(m_exports->recordStop)(nullptr);
}

int NativeAudio::recordStop(const std::string& path) {
    // An empty path is still a non-null pointer, so it does not act as recordHold does.
    return m_exports->get(m_exports->recordStop)(path.c_str());
}

void NativeAudio::recordCancel() {
    m_exports->get(m_exports->recordCancel)();
}

bool NativeAudio::outputsRunning() {
    return m_exports->get(m_exports->outputsRunning)() == 1;
}

double NativeAudio::outputLevel() {
    return m_exports->get(m_exports->outputLevel)();
}

bool NativeAudio::monitorRunning() {
    // A state query, so 1 means yes, unlike the calls that answer 0 for success.
    return m_exports->get(m_exports->monitorRunning)() == 1;
}

bool NativeAudio::monitorStart(const std::string& inputDevice) {
    return m_exports->get(m_exports->monitorStart)(inputDevice.c_str()) == 0;
}

void NativeAudio::monitorStop() {
    m_exports->get(m_exports->monitorStop)();
}

double NativeAudio::inputLevel() {
    return m_exports->get(m_exports->inputLevel)();
}

} // namespace vensara
