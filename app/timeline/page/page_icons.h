// The page's line icons that the design system lacks, drawn in white so that buttons tint them.
#pragma once

#include <QIcon>

namespace vensara {

enum class PageIcon {
    back,       // an arrow pointing left
    undo,       // a curved arrow turning back
    redo,       // the same, turning forward
    liveMode,   // a stage screen
    zoomOut,    // a minus
    fullscreen, // four corners pointing outwards
    settings,   // a cog
    console,    // a prompt in a window
    metronome,
    toStart,  // a bar and a triangle pointing at it
    back15,   // a turning arrow round "15"
    pause,    // two bars
    forward5, // a turning arrow round "5"
    toEnd,
    previousSong, // two triangles pointing left
    nextSong,
    chevron, // pointing up
    clear,   // lines struck out
};

QIcon pageIcon(PageIcon icon);

} // namespace vensara
