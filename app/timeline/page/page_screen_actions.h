// What the page screen's controls ask of the page. The page makes the change, reports a failure on its
// console itself ("Could not …: " and the error) and rebuilds the screen; no action throws.
#pragma once

#include "time_units.h"

#include <string>

namespace vensara {

class PageScreenActions {
public:
    virtual ~PageScreenActions() = default;

    // The top bar.
    virtual void leave() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void setLiveMode(bool on) = 0;
    // The zoom the canvas shows now, after the zoom section or the canvas itself changed it.
    virtual void syncZoom(int percent) = 0;
    virtual void toggleFullscreen() = 0;
    virtual void openSettings() = 0;
    // Shows or hides the console and stores the choice.
    virtual void toggleConsole() = 0;
    virtual void clearConsole() = 0;
    virtual void closeConsole() = 0;

    // The transport bar: the metronome update with the switch inverted.
    virtual void toggleMetronome() = 0;
    // The BPM field's text as the user types it, and its submission: Enter, or a tap outside the field.
    virtual void editBpm(const std::string& text) = 0;
    virtual void submitBpm() = 0;
    virtual void chooseMetre(int beatsPerBar, int beatUnit) = 0;
    virtual void changeClickVolume(double volume) = 0;
    virtual void releaseClickVolume() = 0;
    // A seek that keeps the playhead; the page clamps the time to the song.
    virtual void jump(Ms ms) = 0;
    // Starts, or pauses while playing or starting.
    virtual void play() = 0;
    virtual void stop() = 0;
    // To the song that many places away in the collection: -1 previous, +1 next.
    virtual void navigate(int offset) = 0;
};

} // namespace vensara
