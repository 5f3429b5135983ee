// Device lists and the main output, the health check and its recovery.
#include "audio_engine.h"
#include "audio_requests.h"

#include "errors.h"
#include "windows_midi_worker.h"

#include <algorithm>
#include <exception>

namespace vensara {
namespace {

// Writes the map that refreshAudioDevices and offeredDevice read back, so keys and kind texts must
// match on both sides. Only outputs carry "channels" and "default".
QVariantMap deviceMap(const NativeDevice& device, bool output) {
    QVariantMap map{
        {"id", QString::fromStdString(device.id)},
        {"kind", output ? "audiooutput" : "audioinput"},
        {"label", QString::fromStdString(device.label)},
    };
    if (output) {
        map.insert("channels", device.channels);
        map.insert("default", device.isDefault);
    }
    return map;
}

// An input's map has no "channels", so it gets 2, and without "default" it is not marked as the
// default device.
AudioDevice offeredDevice(const QVariantMap& map) {
    AudioDevice device;
    device.id = map.value("id").toString().toStdString();
    device.label = map.value("label").toString().toStdString();
    if (device.label.empty()) {
        device.label = "Audio device";
    }
    const std::optional<double> channels = audio_request::asNumber(map.value("channels"));
    device.channels = channels ? static_cast<int>(*channels) : 2;
    device.isDefault = audio_request::isTrue(map, "default");
    return device;
}

bool lists(const std::vector<AudioDevice>& devices, const std::string& id) {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const AudioDevice& device) { return device.id == id; });
}

} // namespace

// Outputs are listed before inputs, and each group keeps the order the native engine gave.
QVariant AudioEngine::deviceList() {
    QVariantList devices;
    for (const NativeDevice& device : m_native->devices(true)) {
        devices.push_back(deviceMap(device, true));
    }
    for (const NativeDevice& device : m_native->devices(false)) {
        devices.push_back(deviceMap(device, false));
    }
    return QVariantMap{{"routing", true}, {"devices", devices}};
}

QCoro::Task<void> AudioEngine::refreshAudioDevices() {
    // m_refreshing is set before the first co_await, so a second call made while the listing is
    // suspended returns here instead of running beside it.
    if (!m_ready || m_closed || m_refreshing) {
        co_return;
    }
    m_refreshing = true;
    changedUnlessClosed();
    try {
        QCoro::Task<QVariant> listing = audio({{"action", "devices"}});
        const QVariant listed = co_await std::move(listing);
        const QVariantMap answer = listed.toMap();
        m_routingAvailable = audio_request::isTrue(answer, "routing");
        std::vector<AudioDevice> inputs;
        std::vector<AudioDevice> outputs;
        for (const QVariant& entry : answer.value("devices").toList()) {
            const QVariantMap map = entry.toMap();
            const QString id = map.value("id").toString();
            // "default" stays a choice of its own in m_inputId and m_outputId, which is why the
            // two checks further down exempt it from the lookup in the lists.
            if (id == "communications" || id == "default") {
                continue;
            }
            const QString kind = map.value("kind").toString();
            if (kind == "audioinput") {
                inputs.push_back(offeredDevice(map));
            } else if (kind == "audiooutput") {
                outputs.push_back(offeredDevice(map));
            }
        }
        m_inputs = std::move(inputs);
        m_outputs = std::move(outputs);
        if (m_inputId != "default" && !lists(m_inputs, m_inputId)) {
            m_inputId = "default";
            audioFail("Input disconnected. System default input selected.");
        }
        if (m_outputId != "default" && !lists(m_outputs, m_outputId)) {
            // The engine is told before m_outputId changes. If the request throws, the old choice
            // stays and the failure is reported by the catch below.
            QCoro::Task<QVariant> fallback = audio({{"action", "output"}, {"id", "default"}});
            co_await std::move(fallback);
            m_outputId = "default";
            audioFail("Output disconnected; system default output selected.");
        }
    } catch (...) {
        audioFail("Could not list audio devices: " + failureText(std::current_exception()));
    }
    // Reached after success and after a caught failure alike; a flag left set would make each
    // later refresh return at once.
    m_refreshing = false;
    changedUnlessClosed();
}

QCoro::Task<void> AudioEngine::selectOutput(std::string id) {
    // A refused output throws out of the co_await, so the lines after it run only once the engine
    // has accepted the device.
    QCoro::Task<QVariant> choosing = audio({{"action", "output"}, {"id", QString::fromStdString(id)}});
    co_await std::move(choosing);
    m_outputId = std::move(id);
    m_lastError.reset();
    changedUnlessClosed();
}

// A device that stopped, or a transport that stopped moving while it should play, is mended by rebuilding
// the engine's audio side; the owner of the transport then prepares and starts again.
void AudioEngine::watch() {
    if (m_closed || !m_native) {
        return;
    }
    try {
        const double position = m_native->position();
        // Compares with the previous tick: reading 12.5 twice in a row while playing counts as a
        // stall. After a start or seek the stored value is -1, so the first tick has nothing to
        // match.
        const bool stalled = m_playing && position == m_lastWatchPosition;
        m_lastWatchPosition = position;
        if (m_native->outputsRunning() && !stalled) {
            return;
        }
        // Cleared before the restart, so the transport counts as stopped even if the restart
        // fails.
        m_playing = false;
        m_lastWatchPosition = -1;
        if (!m_native->restart()) {
            return; // the next tick tries again
        }
        // With the gains forgotten, mix() treats each lane as new and sends its route again where
        // that differs from the system default output.
        m_laneGains.clear();
        m_offset = 0;
        // The rebuilt engine plays on the default output until told the main output again.
        if (!m_mainOutputId.empty() && !routeMainOutput()) {
            audioFail("Could not open the selected output.");
        }
        // The hook runs inside the try, so an exception it throws is reported as a failed health
        // check and does not leave the timer's callback.
        if (m_onRecovered && *m_onRecovered) {
            (*m_onRecovered)();
        }
    } catch (...) {
        audioFail("Audio health check failed: " + failureText(std::current_exception()));
    }
}

} // namespace vensara
