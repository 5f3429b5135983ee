#pragma once

#include "logical_key.h"
#include "shortcuts.h"

#include <map>
#include <optional>

namespace vensara {

// What keeps the page's keys from acting: a text field with the focus (its typing comes first, yet Escape
// still leaves live mode), or a dialog, a menu or another window over the page, which takes every key.
enum class KeyBlock { none, textField, dialog };

// The page as the key reaches it; `visible` is false while the library covers the page. A page that is gone
// is asked nothing: its handler passes every key on.
struct PageKeySituation {
    bool visible = true;
    KeyBlock block = KeyBlock::none;
    bool liveMode = false;
};

// Each action's stroke in action order, none where the action has no key (as `readShortcuts` gives them).
using ShortcutStrokes = std::map<ShortcutAction, std::optional<KeyStroke>>;

// What the page's keys do. They are called while a key event is delivered, where nothing may throw: each
// reports its own failure.
class PageKeyActions {
public:
    virtual ~PageKeyActions() = default;
    virtual void leaveLiveMode() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void runShortcut(ShortcutAction action) = 0;
    virtual void toggleFullscreen() = 0;
    // Starts playback, or pauses when playing or starting.
    virtual void play() = 0;
    // Whether something was deleted.
    virtual bool deleteSelection() = 0;
    // Whether the playhead moved.
    virtual bool step(bool forward) = 0;
    // Goes to the song's jump point of that index for the page's jump target; false when there is none.
    virtual bool goToJumpPoint(int index) = 0;
    // Back to the library.
    virtual void leave() = 0;
};

// The page as its key handler reads it at every key, and what the keys do to it.
class KeyboardPage : public PageKeyActions {
public:
    virtual bool visible() const = 0;
    virtual bool liveMode() const = 0;
    virtual const ShortcutStrokes& shortcutStrokes() const = 0;
};

// Performs what the event means to the page and gives whether the page handled it; an event the page does not
// handle goes on to the handler before it and to the focused element.
bool markerKey(const LogicalKeyEvent& event, const PageKeySituation& situation,
               const ShortcutStrokes& strokes, PageKeyActions& actions);

// A back request of the system (the mouse's back button, the Back key, Alt+Left): the page shown leaves
// unless a dialog, a menu or another window is over it; behind the library it passes.
bool backRequest(const PageKeySituation& situation, PageKeyActions& actions);

} // namespace vensara
