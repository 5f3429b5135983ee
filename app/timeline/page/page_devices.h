#pragma once

#include "midi_endpoint_info.h"
#include "page_console.h"
#include "transport_clock.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

class AudioEngine;
class LibraryStore;
class MidiOutput;

// How the device choices report on the page.
struct PageDevicesHooks {
    // The status line and a console line.
    std::function<void(const std::string&, ReportKind)> message;
    // The status line alone.
    std::function<void(const std::string&)> status;
};

// The page's side of the devices: its lists of the system's MIDI ports and their refresh, the check of the
// chosen MIDI output every 10 seconds, and the choices that the device panel passes on (the MIDI output and
// input, the audio input and output). The audio device lists are the controller's. UI thread only.
// Destroying it is the page going away: steps still waiting then change nothing and report nothing.
//
// `changed` is emitted after every change of what it holds (the lists, the flags, the MIDI input, a MIDI
// output chosen or gone); the page and the device panel rebuild on it.
class PageDevices : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kCheckPeriod{10};

    // The MIDI output (none: no ports), the controller, the library (none: the MIDI input is not stored)
    // and the clock are lent and outlive it.
    PageDevices(MidiOutput* midi, AudioEngine& engine, LibraryStore* library,
                std::shared_ptr<TransportClock> clock, PageDevicesHooks hooks);
    PageDevices(const PageDevices&) = delete;
    PageDevices& operator=(const PageDevices&) = delete;

    AudioEngine& engine() const { return m_engine; }
    // Empty until the first refresh.
    const std::vector<MidiEndpointInfo>& midiOutputs() const { return m_midiOutputs; }
    const std::vector<MidiEndpointInfo>& midiInputs() const { return m_midiInputs; }
    // The MIDI output's selected port; none without a MIDI output.
    std::optional<MidiEndpointInfo> chosenOutput() const;
    const std::optional<std::string>& midiInputId() const { return m_midiInputId; }
    // The MIDI input as the settings hold it; nothing is stored.
    void setMidiInputId(std::optional<std::string> id);
    // A MIDI output is being selected.
    bool connecting() const { return m_connecting; }
    // The MIDI ports are being listed.
    bool refreshing() const { return m_refreshing; }

    // Lists the MIDI output ports and then the input ports, unless a listing runs. A chosen output that is no
    // longer listed (by its index and its name: after a replug another device may take its index) is let go,
    // with "MIDI output disconnected. Timeline continues." in the status line. At the end the controller's
    // listeners are told, so that what shows its devices shows the new lists too.
    QCoro::Task<> refresh();
    // From now on every kCheckPeriod, while a MIDI output is chosen: `refresh`.
    void startCheck();
    // Selects the listed output port of that id; none, and an id no longer listed, leave no output
    // selected. Reports what it came to.
    QCoro::Task<> chooseDevice(std::optional<std::string> id);
    // Also stores the input's id as `midi_input` (the empty text for none) in the library.
    void chooseMidiInput(std::optional<std::string> id);
    // The input for the next take and the input monitor; nothing is sent or stored.
    void chooseAudioInput(std::string id);
    // Makes the device (or "default") the main output, and reports the outcome.
    QCoro::Task<> chooseAudioOutput(std::string id);

signals:
    void changed();

private:
    using Alive = std::weak_ptr<PageDevices*>;

    // Lists the ports and takes them as the page's; false when the page went away meanwhile.
    QCoro::Task<bool> listPorts();

    MidiOutput* m_midi;
    AudioEngine& m_engine;
    LibraryStore* m_library;
    std::shared_ptr<TransportClock> m_clock;
    PageDevicesHooks m_hooks;
    std::vector<MidiEndpointInfo> m_midiOutputs;
    std::vector<MidiEndpointInfo> m_midiInputs;
    std::optional<std::string> m_midiInputId;
    bool m_connecting = false;
    bool m_refreshing = false;
    std::unique_ptr<Ticker> m_check;
    std::shared_ptr<PageDevices*> m_self = std::make_shared<PageDevices*>(this);
};

} // namespace vensara
