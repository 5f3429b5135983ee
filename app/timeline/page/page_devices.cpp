/*
 * Keeps the page's lists of MIDI ports and carries the device choices to the MIDI output, the
 * audio engine and the library. A refresh, called directly or by the ticker, lists the ports
 * through listPorts and swaps both lists in together. Coroutines that touch the page after a wait
 * first take a weak pointer to m_self and test it on resuming, because the object may be destroyed
 * while they are suspended.
 */
#include "page_devices.h"

#include "audio_engine.h"
#include "errors.h"
#include "library_store.h"
#include "midi_output.h"
#include "settings_keys.h"
#include "unawaited.h"

#include <algorithm>

namespace vensara {

PageDevices::PageDevices(MidiOutput* midi, AudioEngine& engine, LibraryStore* library,
                         std::shared_ptr<TransportClock> clock, PageDevicesHooks hooks)
    : m_midi(midi)
    , m_engine(engine)
    , m_library(library)
    , m_clock(std::move(clock))
    , m_hooks(std::move(hooks)) {}

std::optional<MidiEndpointInfo> PageDevices::chosenOutput() const {
    return m_midi ? m_midi->selectedDevice() : std::nullopt;
}

void PageDevices::setMidiInputId(std::optional<std::string> id) {
    m_midiInputId = std::move(id);
    emit changed();
}

QCoro::Task<> PageDevices::refresh() {
    if (m_refreshing) {
        co_return;
    }
    m_refreshing = true;
    const Alive alive = m_self;
    // The error text is carried out of the handler so that success and failure pass the same alive
    // test before a hook or member is used.
    std::optional<std::string> failure;
    try {
        QCoro::Task<bool> listing = listPorts();
        if (!co_await std::move(listing)) {
            // False means that the page is gone, so m_refreshing is left alone: it no longer
            // exists.
            co_return;
        }
    } catch (const std::exception& error) {
        failure = textFormOf(error);
    }
    if (alive.expired()) {
        co_return;
    }
    if (failure) {
        m_hooks.message("Could not list MIDI outputs: " + *failure, ReportKind::failure);
    }
    // Cleared after a failed listing too, or the guard at the top would turn away every later
    // refresh.
    m_refreshing = false;
    emit changed();
    if (!m_engine.closed()) {
        emit m_engine.changed();
    }
}

QCoro::Task<bool> PageDevices::listPorts() {
    const Alive alive = m_self;
    MidiOutput* midi = m_midi;
    // Both lists are gathered in locals, so that a throw from either call leaves the page's old
    // pair in place.
    std::vector<MidiEndpointInfo> outputs;
    std::vector<MidiEndpointInfo> inputs;
    if (midi != nullptr) {
        QCoro::Task<std::vector<MidiEndpointInfo>> listingOutputs = midi->devices();
        outputs = co_await std::move(listingOutputs);
        if (alive.expired()) {
            co_return false;
        }
        QCoro::Task<std::vector<MidiEndpointInfo>> listingInputs = midi->inputs();
        inputs = co_await std::move(listingInputs);
    }
    if (alive.expired()) {
        co_return false;
    }
    // A port is numbered by its place among the system's ports, which another device takes after an unplug
    // and replug; only the same number with the same name is still the chosen device.
    if (const std::optional<MidiEndpointInfo> chosen = chosenOutput();
        chosen && std::ranges::find(outputs, *chosen) == outputs.end()) {
        // midi is not null here, since chosenOutput gives none without a MIDI output.
        midi->clearSelectedDevice();
        m_hooks.status("MIDI output disconnected. Timeline continues.");
    }
    m_midiOutputs = std::move(outputs);
    m_midiInputs = std::move(inputs);
    co_return true;
}

void PageDevices::startCheck() {
    // A tick that comes while a listing still runs is turned away by the guard in refresh, so slow
    // listings do not pile up.
    m_check = m_clock->every(kCheckPeriod, [this] {
        if (chosenOutput()) {
            unawaited(refresh());
        }
    });
}

QCoro::Task<> PageDevices::chooseDevice(std::optional<std::string> id) {
    m_connecting = true;
    emit changed();
    std::optional<MidiEndpointInfo> port;
    if (id) {
        if (const auto found = std::ranges::find(m_midiOutputs, *id, &MidiEndpointInfo::id);
            found != m_midiOutputs.end()) {
            // Copied out of the list, because a refresh during the wait below may replace
            // m_midiOutputs.
            port = *found;
        }
    }
    const Alive alive = m_self;
    MidiOutput* midi = m_midi;
    std::optional<std::string> failure;
    try {
        if (midi != nullptr) {
            QCoro::Task<> selecting = midi->select(port);
            co_await std::move(selecting);
        }
    } catch (const std::exception& error) {
        failure = textFormOf(error);
    }
    if (alive.expired()) {
        co_return;
    }
    if (failure) {
        m_hooks.message("Could not connect: " + *failure, ReportKind::failure);
    } else {
        m_hooks.message(port ? "MIDI output connected" : "No output selected", ReportKind::notice);
    }
    m_connecting = false;
    emit changed();
}

void PageDevices::chooseMidiInput(std::optional<std::string> id) {
    // Copied, not moved, since the id is read again for the setting. The choice stands even when
    // saving it fails; the failure is only reported.
    m_midiInputId = id;
    emit changed();
    if (m_library == nullptr) {
        return;
    }
    try {
        m_library->setSetting(settings::kMidiInput, id.value_or(""));
    } catch (const std::exception& error) {
        m_hooks.message("Could not save the MIDI input: " + textFormOf(error), ReportKind::failure);
    }
}

void PageDevices::chooseAudioInput(std::string id) {
    m_engine.setInputId(std::move(id));
    emit changed();
}

QCoro::Task<> PageDevices::chooseAudioOutput(std::string id) {
    const Alive alive = m_self;
    std::string report;
    ReportKind kind = ReportKind::notice;
    try {
        QCoro::Task<> selecting = m_engine.selectOutput(std::move(id));
        co_await std::move(selecting);
        report = "Audio output applied to backing tracks, metronome and cues.";
    } catch (const std::exception& error) {
        report = "Could not change audio output: " + textFormOf(error);
        kind = ReportKind::failure;
    }
    // The outcome is built in locals because m_hooks goes away with the page.
    if (!alive.expired()) {
        m_hooks.message(report, kind);
    }
}

} // namespace vensara
