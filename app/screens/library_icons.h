// The library view's line icons that the design system lacks, drawn in white so that buttons tint them.
#pragma once

#include <QIcon>

namespace vensara {

enum class LibraryIcon {
    back,            // an arrow pointing left
    fullscreen,      // four corners pointing outwards
    leaveFullscreen, // four corners bent towards the middle
    settings,        // a cog
    download,        // an arrow down into a tray
    pause,           // two bars
    openInFull,      // two arrows pointing out to opposite corners
    more,            // three dots one above the other
};

QIcon libraryIcon(LibraryIcon icon);

} // namespace vensara
