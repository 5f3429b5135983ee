#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The engine's decoding, as vensara_audio.h declares it.
struct vn_decoded;

namespace vensara {

// One entry of the engine's device list.
struct NativeDevice {
    std::string id;    // 512 hexadecimal characters
    std::string label; // the system's name for it
    bool isDefault = false;
    int channels = 2; // outputs: the library's count; inputs: always 2

    bool operator==(const NativeDevice&) const = default;
};

// "libvensara_audio.so" or "vensara_audio.dll": the engine library's file name on this system.
std::filesystem::path engineLibraryName();
// The folder of the running executable, where the engine library is installed beside the host (asks the
// application object, so only once it exists).
std::filesystem::path executableFolder();

// A file decoded on a worker that no clip holds yet: freed unless published. Move-only; any thread.
class DecodedClip {
public:
    using Free = void (*)(vn_decoded*);

    DecodedClip() = default;
    DecodedClip(vn_decoded* decoded, Free free)
        : m_decoded(decoded)
        , m_free(free) {}
    DecodedClip(DecodedClip&& other) noexcept;
    DecodedClip& operator=(DecodedClip&& other) noexcept;
    ~DecodedClip();

    explicit operator bool() const { return m_decoded != nullptr; }
    // Gives the decoding away: the caller now frees or publishes it.
    vn_decoded* release();

private:
    vn_decoded* m_decoded = nullptr;
    Free m_free = nullptr;
};

// The exports that read files and touch no table of the engine, already looked up: a value that any thread
// may copy and call, while the UI thread goes on calling the rest of the binding.
class ClipDecoder {
public:
    using FileMs = int32_t (*)(const char*);
    using Decode = int32_t (*)(const char*, vn_decoded**);

    ClipDecoder(FileMs fileMsExport, Decode decodeExport, DecodedClip::Free freeExport)
        : m_fileMs(fileMsExport)
        , m_decode(decodeExport)
        , m_free(freeExport) {}

    // As NativeAudio::fileMs.
    int fileMs(const std::string& path) const { return m_fileMs(path.c_str()); }
    // The whole file decoded; empty when the library cannot decode it.
    DecodedClip decode(const std::string& path) const;

private:
    FileMs m_fileMs;
    Decode m_decode;
    DecodedClip::Free m_free;
};

// The binding to the native audio engine library: each export is looked up by name at its first use, with the
// signature of its declaration in vensara_audio.h, and called synchronously on the UI thread (only the
// `decoder()` that it hands out is called elsewhere). Texts cross as
// UTF-8; texts the library returns are copied at once. Only plain values come out.
class NativeAudio {
public:
    // The address of an export by name, or null when the library has none.
    using Lookup = std::function<void*(const char* name)>;

    // The library `engineLibraryName()` in `folder`, loaded by its full path and kept for the rest of the
    // process (one instance per file). None when it cannot be loaded; nothing is kept then, so a later call
    // tries again.
    static std::shared_ptr<NativeAudio> open(const std::filesystem::path& folder);

    // A binding over any source of exports (tests count the lookups this way).
    explicit NativeAudio(Lookup lookup);
    ~NativeAudio();
    NativeAudio(const NativeAudio&) = delete;
    NativeAudio& operator=(const NativeAudio&) = delete;

    // Every operation throws ArgumentError naming the export when the library lacks it; the next use looks
    // it up again. Flags are true when the export answered 0 unless said otherwise.
    bool init();
    bool restart();
    void shutdown();
    // The outputs (true) or the inputs; empty when the library cannot list devices. A device text that is not
    // UTF-8 is a FormatError.
    std::vector<NativeDevice> devices(bool outputs);
    // A clip already loaded under the key counts as loaded.
    bool load(const std::string& clip, const std::string& path);
    // For decoding off the UI thread; looked up here, on the UI thread.
    ClipDecoder decoder();
    // Makes a decoding the clip, at once; as `load`, a clip already loaded under the key counts as loaded.
    bool publish(const std::string& clip, DecodedClip decoded);
    // Milliseconds of audio that the file tells it holds, read without decoding it; -1 when it tells none.
    int fileMs(const std::string& path);
    void unload(const std::string& clip);
    // Milliseconds, -1 when the clip is not loaded.
    int durationMs(const std::string& clip);
    // 2 x count floats (each bucket's minimum, then its maximum), none when the library refuses.
    std::optional<std::vector<float>> peaks(const std::string& clip, int count);
    bool laneGain(const std::string& lane, double gain);
    bool routeLane(const std::string& lane, const std::string& device, int firstChannel, int width);
    bool routeMetronome(const std::string& device, int firstChannel, int width);
    void settings(double bpm, bool clickEnabled, int beatsPerBar, int beatUnit, double volume);
    void clickVoice(bool cymbal);
    void beatOrigin(double originSeconds, std::int64_t beatIndex);
    void start(double positionSeconds);
    void stop();
    bool schedule(const std::string& clip, const std::string& lane, double clipTime, double position,
                  double crop, double heard);
    double position();
    bool preview(const std::string& clip);
    void previewStop();
    bool recordStart(const std::string& inputDevice);
    // Stops the take without writing it, keeping it for recordStop: its length in milliseconds, or -1 when
    // there is no take to write.
    int recordHold();
    // Writes the take, stopping it first when it records: its length in milliseconds, or the library's
    // negative code. A take that could not be written is kept for the next call.
    int recordStop(const std::string& path);
    void recordCancel();
    // True only when the library answers 1.
    bool outputsRunning();
    double outputLevel();
    bool monitorRunning();
    bool monitorStart(const std::string& inputDevice);
    void monitorStop();
    double inputLevel();

private:
    struct Exports;

    std::unique_ptr<Exports> m_exports;
};

} // namespace vensara
