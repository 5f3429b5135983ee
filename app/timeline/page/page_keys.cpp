#include "page_keys.h"

namespace vensara {
namespace {

constexpr std::int64_t kF11 = keys::kF1 + 10;

// The index of the jump point that a digit key of the main row or of the numeric pad stands for: 1 to 9
// give 0 to 8, and 0 gives 9.
std::optional<int> jumpIndexOf(std::int64_t key) {
    for (const std::int64_t zero : {std::int64_t{'0'}, keys::kNumpad0}) {
        if (key >= zero && key <= zero + 9) {
            return key == zero ? 9 : static_cast<int>(key - zero) - 1;
        }
    }
    return std::nullopt;
}

} // namespace

bool markerKey(const LogicalKeyEvent& event, const PageKeySituation& situation,
               const ShortcutStrokes& strokes, PageKeyActions& actions) {
    const KeyDown& down = event.down;
    const bool press = event.phase == KeyPhase::press;
    // A dialog over live mode has Escape for itself.
    if (situation.liveMode && press && down.key == keys::kEscape && situation.block != KeyBlock::dialog) {
        actions.leaveLiveMode();
        return true;
    }
    const bool blocked = situation.block != KeyBlock::none;
    if (situation.visible && press && !blocked) {
        // Undo and redo come before the shortcuts, so that no stroke can take them.
        if (down.ctrl && (down.key == 'z' || down.key == 'y')) {
            if (down.key == 'z' && !down.shift) {
                actions.undo();
            } else {
                actions.redo();
            }
            return true;
        }
        for (const auto& [action, stroke] : strokes) {
            if (stroke && stroke->matches(down)) {
                actions.runShortcut(action);
                return true;
            }
        }
    }
    // Behind the library only Space acts, to play or pause the song.
    if (!situation.visible && down.key != keys::kSpace) {
        return false;
    }
    if (!press || down.ctrl || down.alt || event.meta || blocked) {
        return false;
    }
    switch (down.key) {
    case kF11:
        actions.toggleFullscreen();
        return true;
    case keys::kSpace:
        actions.play();
        return true;
    case keys::kDelete:
    case keys::kBackspace:
        // The live overlay hides the selection: nothing is deleted that the performer cannot see.
        return !situation.liveMode && actions.deleteSelection();
    case keys::kArrowLeft:
    case keys::kArrowRight:
        return actions.step(down.key == keys::kArrowRight);
    default:
        break;
    }
    const std::optional<int> jump = jumpIndexOf(down.key);
    return jump && actions.goToJumpPoint(*jump);
}

bool backRequest(const PageKeySituation& situation, PageKeyActions& actions) {
    if (!situation.visible || situation.block == KeyBlock::dialog) {
        return false;
    }
    actions.leave();
    return true;
}

} // namespace vensara
