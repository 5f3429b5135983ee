#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vensara {

// The result codes of the MIDI system calls: 0 for success, otherwise the Windows multimedia numbering, which
// the Linux implementation follows too so that the same failure reads the same on both systems.
using MidiResult = std::uint32_t;
inline constexpr MidiResult kMidiOk = 0;
inline constexpr MidiResult kMidiError = 1;
inline constexpr MidiResult kMidiBadDeviceId = 2;
inline constexpr MidiResult kMidiInvalidHandle = 5;
inline constexpr MidiResult kMidiNoMemory = 7;

// An open output port, meaningful only to the system that opened it.
using MidiOutHandle = std::uintptr_t;

struct MidiOpenResult {
    MidiResult result = kMidiError;
    MidiOutHandle handle = 0;
};

// The eight MIDI functions of the operating system that the MIDI worker makes. Ports are numbered from 0 in
// the system's current order. Every call is made on the worker's thread, and the object is made and destroyed
// there too; nothing here is safe to call from two threads.
class MidiSystem {
public:
    virtual ~MidiSystem() = default;

    // midiOutGetNumDevs, midiOutGetDevCapsW: the number of output ports, and the product name of one, or none
    // when the system cannot describe that port.
    virtual unsigned outputCount() = 0;
    virtual std::optional<std::string> outputName(unsigned index) = 0;
    // midiInGetNumDevs, midiInGetDevCapsW: the same for input ports.
    virtual unsigned inputCount() = 0;
    virtual std::optional<std::string> inputName(unsigned index) = 0;

    // midiOutOpen: the handle is valid only when the result is kMidiOk.
    virtual MidiOpenResult open(unsigned index) = 0;
    // midiOutShortMsg: status in bits 0 to 7, the first data byte in bits 8 to 15, the second in 16 to 23.
    virtual MidiResult shortMessage(MidiOutHandle handle, std::uint32_t word) = 0;
    // midiOutReset: every note on every channel off.
    virtual MidiResult reset(MidiOutHandle handle) = 0;
    // midiOutClose: the handle is no longer valid afterwards.
    virtual MidiResult close(MidiOutHandle handle) = 0;
};

// The operating system's MIDI functions: the Windows multimedia library, looked up by name at first use, on
// Windows; RtMidi over the ALSA sequencer and a running JACK server on Linux. Throws nothing: a system
// without MIDI simply has no ports.
std::unique_ptr<MidiSystem> makeMidiSystem();

} // namespace vensara
