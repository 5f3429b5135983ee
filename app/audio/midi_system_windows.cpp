/*
 * Gives MIDI output and port listing over the Windows multimedia library, which is loaded at run
 * time instead of being linked. Each request goes through one helper that returns a cached
 * function address, loading the library and looking the name up when the address is still missing.
 * Results pass back as plain codes or empty optionals, while a missing library or function is
 * thrown. The caller keeps the handle from opening a port and hands it to every later call on that
 * port.
 */
#include "midi_system.h"

#include "dynamic_library.h"
#include "errors.h"
#include "windows_text.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <windows.h>

#include <mmsystem.h>

namespace vensara {
namespace {

// The product name is read straight from the capability records, so their layout is checked here.
static_assert(sizeof(MIDIOUTCAPSW) == 84 && offsetof(MIDIOUTCAPSW, szPname) == 8);
// Two 2-byte ids and a 4-byte version put the name at offset 8, and its 32 two-byte characters end
// at 72. The input record then has 4 more bytes, the output record 12.
static_assert(sizeof(MIDIINCAPSW) == 76 && offsetof(MIDIINCAPSW, szPname) == 8);

using GetNumDevs = UINT(WINAPI*)();
using GetOutCaps = MMRESULT(WINAPI*)(UINT_PTR, MIDIOUTCAPSW*, UINT);
using GetInCaps = MMRESULT(WINAPI*)(UINT_PTR, MIDIINCAPSW*, UINT);
using OpenOut = MMRESULT(WINAPI*)(HMIDIOUT*, UINT, DWORD_PTR, DWORD_PTR, DWORD);
using ShortMsg = MMRESULT(WINAPI*)(HMIDIOUT, DWORD);
using OnHandle = MMRESULT(WINAPI*)(HMIDIOUT);

std::filesystem::path winmmFile() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // Zero means the call failed. On success the length leaves out the terminator, so a value of
    // MAX_PATH or more means that the folder did not fit and the buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH) {
        throw StateError("Could not find the Windows system folder (Windows error " +
                         std::to_string(GetLastError()) + ").");
    }
    return std::filesystem::path(std::wstring(folder, length)) / L"winmm.dll";
}

std::string productName(const WCHAR (&field)[MAXPNAMELEN]) {
    std::wstring_view name(field, MAXPNAMELEN);
    // A name that fills the whole field has no terminator; find then gives npos and substr keeps
    // all the characters.
    return platform::utf8FromWide(name.substr(0, name.find(L'\0')));
}

// winmm is loaded from the system folder by its full path, and each function is looked up when it is first
// needed, so a system without one of them fails only the requests that need it.
class WinmmSystem final : public MidiSystem {
public:
    unsigned outputCount() override { return function<GetNumDevs>(m_outCount, "midiOutGetNumDevs")(); }

    std::optional<std::string> outputName(unsigned index) override {
        MIDIOUTCAPSW caps{};
        if (function<GetOutCaps>(m_outCaps, "midiOutGetDevCapsW")(index, &caps, sizeof caps) !=
            MMSYSERR_NOERROR) {
            // WorkerPort::list leaves out a port that answers with nothing, so one failing device
            // does not end the listing.
            return std::nullopt;
        }
        return productName(caps.szPname);
    }

    unsigned inputCount() override { return function<GetNumDevs>(m_inCount, "midiInGetNumDevs")(); }

    std::optional<std::string> inputName(unsigned index) override {
        MIDIINCAPSW caps{};
        if (function<GetInCaps>(m_inCaps, "midiInGetDevCapsW")(index, &caps, sizeof caps) !=
            MMSYSERR_NOERROR) {
            return std::nullopt;
        }
        return productName(caps.szPname);
    }

    MidiOpenResult open(unsigned index) override {
        HMIDIOUT handle = nullptr;
        // CALLBACK_NULL asks for no notifications, so no window, thread or function has to outlive
        // the port.
        const MMRESULT result = function<OpenOut>(m_open, "midiOutOpen")(&handle, index, 0, 0, CALLBACK_NULL);
        return {result, result == MMSYSERR_NOERROR ? reinterpret_cast<MidiOutHandle>(handle) : 0};
    }

    MidiResult shortMessage(MidiOutHandle handle, std::uint32_t word) override {
        // The word is sent as packShortMessage builds it, status lowest: bytes 0x90, 60, 100
        // become 0x643C90.
        return function<ShortMsg>(m_shortMsg, "midiOutShortMsg")(reinterpret_cast<HMIDIOUT>(handle), word);
    }

    MidiResult reset(MidiOutHandle handle) override {
        return function<OnHandle>(m_reset, "midiOutReset")(reinterpret_cast<HMIDIOUT>(handle));
    }

    MidiResult close(MidiOutHandle handle) override {
        return function<OnHandle>(m_close, "midiOutClose")(reinterpret_cast<HMIDIOUT>(handle));
    }

private:
    // The slot is filled only after a successful lookup, so a failed call throws and the next one
    // tries again. Function must match the export called name, since the cast checks nothing.
    // Slots are filled without a lock, so one instance must not be used by two threads at once.
    template <typename Function> Function function(void*& slot, const char* name) {
        if (!slot) {
            if (!m_library) {
                m_library.emplace(platform::DynamicLibrary::load(winmmFile()));
            }
            slot = m_library->symbol(name);
            if (!slot) {
                throw StateError(std::string("The Windows multimedia library has no ") + name + ".");
            }
        }
        return reinterpret_cast<Function>(slot);
    }

    // The addresses below point into this library, so it must stay loaded as long as they are
    // used.
    std::optional<platform::DynamicLibrary> m_library;
    void* m_outCount = nullptr;
    void* m_outCaps = nullptr;
    void* m_inCount = nullptr;
    void* m_inCaps = nullptr;
    void* m_open = nullptr;
    void* m_shortMsg = nullptr;
    void* m_reset = nullptr;
    void* m_close = nullptr;
};

} // namespace

// Loads nothing yet, so a library that cannot be loaded shows up as an error of the first request,
// not here.
std::unique_ptr<MidiSystem> makeMidiSystem() {
    return std::make_unique<WinmmSystem>();
}

} // namespace vensara
