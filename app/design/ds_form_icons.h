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
    levels,    // a level graph
    refresh,   // a circling arrow
    pianoKeys, // a keyboard of white and black keys
};

QIcon dsIcon(DsIconShape shape);

} // namespace vensara
