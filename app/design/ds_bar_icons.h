// The line icons that the library's and the page's bars share, drawn in white so that buttons tint them.
#pragma once

#include <QIcon>

class QPainter;

namespace vensara {

enum class DsBarIcon {
    back,            // an arrow pointing left
    fullscreen,      // four corners pointing outwards
    leaveFullscreen, // four corners bent towards the middle
    settings,        // a cog
    pause,           // two bars
};

// The side of the square that the icons are drawn on.
inline constexpr int kDsBarIconSide = 64;

// Draws the icon on a square of kDsBarIconSide, with a pen of its own.
void dsDrawBarIcon(QPainter& painter, DsBarIcon icon);

// The leave-full-screen icon as one picture of kDsBarIconSide, which the live view and the page's top bar
// show.
QIcon leaveFullScreenIcon();

} // namespace vensara
