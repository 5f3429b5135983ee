// The page's line icons, drawn in white so that buttons tint them.
#pragma once

#include "ds_bar_icons.h"

#include <QIcon>

namespace vensara {

enum class PageIcon {
    undo,     // a curved arrow turning back
    redo,     // the same, turning forward
    liveMode, // a stage screen
    zoomOut,  // a minus
    console,  // a prompt in a window
    metronome,
    toStart,  // a bar and a triangle pointing at it
    back15,   // a turning arrow round "15"
    forward5, // a turning arrow round "5"
    toEnd,
    previousSong, // two triangles pointing left
    nextSong,
    chevron, // pointing up
    clear,   // lines struck out
};

QIcon pageIcon(PageIcon icon);
// The icons that the page's bars share with the library's, drawn as the page's own are.
QIcon pageIcon(DsBarIcon icon);

} // namespace vensara
