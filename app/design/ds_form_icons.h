// The small line icons of forms and dialogs, drawn in white so that buttons tint them.
#pragma once

#include <QIcon>

#include <functional>

class QPainter;

namespace vensara {

enum class DsIconShape {
    plus,
    cable,
    speaker,
    speakerOff, // the loudspeaker crossed out
    microphone,
    stop,
    play,
    recordDot,
    levels, // a level graph
};

QIcon dsIcon(DsIconShape shape);
// An icon that `draw` paints in white on a 64 by 64 square.
QIcon dsDrawnIcon(const std::function<void(QPainter&)>& draw);

} // namespace vensara
