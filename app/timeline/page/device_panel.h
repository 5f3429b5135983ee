#pragma once

#include "audio_engine.h"
#include "midi_endpoint_info.h"

#include <QScrollArea>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace vensara {

class PageDevices;

// The page's Audio/MIDI settings page, as the settings dialog shows it: the controller's audio input and
// output and the page's MIDI input and output, each pair with its refresh button. It listens to the
// controller and to the page's devices and builds its fields again whenever what they show has changed.
// `devices` outlives the panel.
class DevicePanel : public QScrollArea {
    Q_OBJECT

public:
    explicit DevicePanel(PageDevices& devices, QWidget* parent = nullptr);

private:
    // Everything the fields show; they are built again only when it changes, so that a notification that
    // changes nothing leaves an open list open.
    struct Shown {
        bool audioEnabled = false;
        std::vector<AudioDevice> audioInputs;
        std::vector<AudioDevice> audioOutputs;
        std::string audioInputId;
        std::string audioOutputId;
        std::vector<MidiEndpointInfo> midiInputs;
        std::vector<MidiEndpointInfo> midiOutputs;
        std::optional<std::string> midiInputId;
        std::optional<std::string> midiOutputId;
        bool connecting = false;

        bool operator==(const Shown&) const = default;
    };

    Shown shownNow() const;
    // Builds again once the event loop is back: a notification may come from inside a field's own choice.
    void changed();
    void rebuild();
    QWidget* audioRow();
    QWidget* midiRow();

    PageDevices& m_devices;
    QVBoxLayout* m_column;
    std::optional<Shown> m_shown;
    bool m_rebuildDue = false;
};

} // namespace vensara
