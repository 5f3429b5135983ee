// The line icons of the settings dialog's navigation and check rows, drawn in white so that they can be
// tinted.
#pragma once

#include <QIcon>

namespace vensara {

enum class SettingsIcon {
    sliders,       // tuning sliders: General
    palette,       // User Interface
    connectors,    // input connectors: Audio/MIDI
    forkingRoute,  // Routing
    accessibility, // a standing figure: Accessibility
    slideShow,     // Live mode
    keyboard,      // Shortcuts
    zoomWheel,     // a mouse with its wheel
    followHead,    // a playhead with arrows on either side
    grid,          // snapping to the grid
};

QIcon settingsIcon(SettingsIcon shape);

} // namespace vensara
