/*
 * Checks how one key event becomes at most one request to the page. The cases feed markerKey an
 * event, a situation and the page's shortcut strokes, then compare two results: whether the key
 * was handled, and which calls the fake page wrote down. The two can differ, because a page may be
 * asked and refuse, in which case the key passes on although a call is recorded. backRequest gets
 * the same treatment with only a situation. Each case builds its own fake page, so the cases share
 * no state and can be reordered.
 */
#include "page_keys.h"

#include "fake_keyboard_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vensara {
namespace {

using test_support::FakeKeyboardPage;
using test_support::KeyAnswers;
using enum ShortcutAction;

// The modifiers come in by value and only their key is overwritten, so one constant such as kCtrl
// serves every key. The phase is left at its default, which the cases rely on being a first press.
LogicalKeyEvent press(std::int64_t key, KeyDown modifiers = {}) {
    modifiers.key = key;
    return {.down = modifiers};
}

// Auto-repeat differs from a press only in its phase, and the table expects that alone to stop
// steps, shortcuts and Space.
LogicalKeyEvent repeated(std::int64_t key) {
    return {.down = {.key = key}, .phase = KeyPhase::repeat};
}

LogicalKeyEvent released(std::int64_t key) {
    return {.down = {.key = key}, .phase = KeyPhase::release};
}

// These carry modifiers and no key of their own; press fills the key in.
constexpr KeyDown kCtrl{.ctrl = true};
constexpr KeyDown kCtrlShift{.ctrl = true, .shift = true};
constexpr KeyDown kShift{.shift = true};
constexpr KeyDown kAlt{.alt = true};
// Counts on the function keys having consecutive codes, so F11 lies ten after F1.
constexpr std::int64_t kF11 = keys::kF1 + 10;

// The default situation is a visible page with nothing blocking it and live mode off. The others
// name only what differs from it.
constexpr PageKeySituation kOpen{};
constexpr PageKeySituation kHidden{.visible = false};
constexpr PageKeySituation kInTextField{.block = KeyBlock::textField};
constexpr PageKeySituation kUnderDialog{.block = KeyBlock::dialog};
constexpr PageKeySituation kLive{.liveMode = true};
constexpr PageKeySituation kLiveInTextField{.block = KeyBlock::textField, .liveMode = true};
constexpr PageKeySituation kLiveUnderDialog{.block = KeyBlock::dialog, .liveMode = true};
constexpr PageKeySituation kLiveHidden{.visible = false, .liveMode = true};

// The calls list what the page was asked, not what succeeded. A case with handled false may still
// expect a call, as for a digit whose jump point does not exist.
struct KeyCase {
    const char* name;
    LogicalKeyEvent event;
    PageKeySituation situation;
    bool handled;
    std::vector<std::string> calls;
    // Strokes the user gave actions, over the defaults.
    std::vector<std::pair<ShortcutAction, std::optional<KeyStroke>>> assigned = {};
    KeyAnswers answers = {};
};

TEST(MarkerKey, DecidesEachKeyByThePageItsBlockingAndTheShortcuts) {
    // The first flag after the key is Ctrl. A stroke built from the key alone has no modifiers.
    const KeyStroke ctrlZ{'z', true, false, false};
    const KeyStroke ctrlY{'y', true, false, false};
    const KeyStroke space{keys::kSpace};
    const KeyStroke del{keys::kDelete};
    const KeyStroke arrow{keys::kArrowRight};
    const KeyStroke one{'1'};
    const KeyStroke x{'x'};
    // These answers make the page refuse a request after it has been asked, so the call is
    // recorded and the key still passes.
    const KeyAnswers nothingSelected{.deletes = false};
    const KeyAnswers atTheEnd{.moves = false};
    // The digit 0 stands for index 9, which the page accepts only when it has ten jump points. The
    // digits 1 to 9 map to one less than themselves.
    const KeyAnswers tenJumpPoints{.jumpPoints = 10};
    // Together the cases fix an order of precedence. Ctrl+Z and Ctrl+Y win over a user's stroke,
    // and a user's stroke wins over Space, Delete, the arrows and the digits. Escape leaves live
    // mode even from a text field or a hidden page, but a dialog keeps it. When two actions share
    // a stroke, only one fires: with X on both, addEvent does and invertWheel does not.
    const std::vector<KeyCase> cases = {
        {"Space plays", press(keys::kSpace), kOpen, true, {"play"}},
        {"a default stroke runs its action", press('m'), kOpen, true, {"addMarker"}},
        {"Ctrl+Enter is live mode's default", press(keys::kEnter, kCtrl), kOpen, true, {"liveMode"}},
        {"the pad's Enter is not Enter", press(keys::kNumpadEnter, kCtrl), kOpen, false, {}},
        {"Ctrl+M matches no default", press('m', kCtrl), kOpen, false, {}},
        {"a key of nothing passes", press('q'), kOpen, false, {}},

        {"hidden: Space plays", press(keys::kSpace), kHidden, true, {"play"}},
        {"hidden: shortcuts pass", press('m'), kHidden, false, {}},
        {"hidden: Ctrl+Z passes", press('z', kCtrl), kHidden, false, {}},
        {"hidden: Delete passes", press(keys::kDelete), kHidden, false, {}},
        {"hidden: digits pass", press('1'), kHidden, false, {}},
        {"hidden: Escape still leaves live mode", press(keys::kEscape), kLiveHidden, true, {"leaveLiveMode"}},

        {"text field: Space types", press(keys::kSpace), kInTextField, false, {}},
        {"text field: no shortcut", press('m'), kInTextField, false, {}},
        {"text field: no undo", press('z', kCtrl), kInTextField, false, {}},
        {"text field: digits type", press('1'), kInTextField, false, {}},
        {"text field: arrows move the caret", press(keys::kArrowLeft), kInTextField, false, {}},
        {"text field: Escape leaves live", press(keys::kEscape), kLiveInTextField, true, {"leaveLiveMode"}},
        {"dialog: Space is the dialog's", press(keys::kSpace), kUnderDialog, false, {}},
        {"dialog: shortcuts are the dialog's", press('m'), kUnderDialog, false, {}},
        {"dialog over live mode: Escape is the dialog's", press(keys::kEscape), kLiveUnderDialog, false, {}},

        {"live mode: Escape leaves it", press(keys::kEscape), kLive, true, {"leaveLiveMode"}},
        {"live mode: a release passes", released(keys::kEscape), kLive, false, {}},
        {"live mode: Delete deletes nothing", press(keys::kDelete), kLive, false, {}},
        {"live mode: Backspace deletes nothing", press(keys::kBackspace), kLive, false, {}},
        {"no live mode: Escape passes", press(keys::kEscape), kOpen, false, {}},

        {"Ctrl+Z undoes", press('z', kCtrl), kOpen, true, {"undo"}},
        {"Ctrl+Shift+Z redoes", press('z', kCtrlShift), kOpen, true, {"redo"}},
        {"Ctrl+Y redoes", press('y', kCtrl), kOpen, true, {"redo"}},
        {"a stroke on Ctrl+Z never fires", press('z', kCtrl), kOpen, true, {"undo"}, {{addMarker, ctrlZ}}},
        {"a stroke on Ctrl+Y never fires", press('y', kCtrl), kOpen, true, {"redo"}, {{addLyric, ctrlY}}},
        {"stroke on Space beats play", press(keys::kSpace), kOpen, true, {"addMarker"}, {{addMarker, space}}},
        {"stroke on Delete beats deleting", press(keys::kDelete), kOpen, true, {"toStart"}, {{toStart, del}}},
        {"stroke on Right beats step",
         press(keys::kArrowRight),
         kOpen,
         true,
         {"snapToGrid"},
         {{snapToGrid, arrow}}},
        {"stroke on 1 beats jumping", press('1'), kOpen, true, {"followPlayhead"}, {{followPlayhead, one}}},
        {"first equal stroke fires",
         press('x'),
         kOpen,
         true,
         {"addEvent"},
         {{addEvent, x}, {invertWheel, x}}},
        {"an action without a key never fires", press('m'), kOpen, false, {}, {{addMarker, std::nullopt}}},

        {"repeat: an arrow steps once", repeated(keys::kArrowRight), kOpen, false, {}},
        {"repeat: no shortcut", repeated('m'), kOpen, false, {}},
        {"repeat: Space does not toggle", repeated(keys::kSpace), kOpen, false, {}},
        {"release: Space passes", released(keys::kSpace), kOpen, false, {}},

        {"F11 toggles full screen", press(kF11), kOpen, true, {"toggleFullscreen"}},
        {"Ctrl+F11 passes", press(kF11, kCtrl), kOpen, false, {}},
        {"Alt+Space passes", press(keys::kSpace, kAlt), kOpen, false, {}},
        {"Meta+Space passes", {.down = {.key = keys::kSpace}, .meta = true}, kOpen, false, {}},
        {"Delete deletes", press(keys::kDelete), kOpen, true, {"deleteSelection"}},
        {"Backspace, nothing selected",
         press(keys::kBackspace),
         kOpen,
         false,
         {"deleteSelection"},
         {},
         nothingSelected},
        {"Left steps back", press(keys::kArrowLeft), kOpen, true, {"step back"}},
        {"Right at the end passes", press(keys::kArrowRight), kOpen, false, {"step forward"}, {}, atTheEnd},
        {"Up passes", press(keys::kArrowUp), kOpen, false, {}},

        {"1 is the first jump point", press('1'), kOpen, true, {"goTo 0"}},
        {"Shift+1 is the first jump point too", press('1', kShift), kOpen, true, {"goTo 0"}},
        {"the pad's 3 is the third", press(keys::kNumpad0 + 3), kOpen, true, {"goTo 2"}},
        {"0 is the tenth", press('0'), kOpen, true, {"goTo 9"}, {}, tenJumpPoints},
        {"the pad's 0 is the tenth", press(keys::kNumpad0), kOpen, true, {"goTo 9"}, {}, tenJumpPoints},
        {"a missing jump point passes", press('5'), kOpen, false, {"goTo 4"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeyboardPage page;
        // An empty stroke takes the action's key away, so M then passes instead of falling back to
        // its default.
        for (const auto& [action, stroke] : c.assigned) {
            page.strokes[action] = stroke;
        }
        page.answers = c.answers;
        // The same page supplies the strokes and receives the requests, so the strokes must be in
        // place before this call.
        EXPECT_EQ(markerKey(c.event, c.situation, page.strokes, page), c.handled);
        // Compared for unhandled keys too, which catches a request made for a key that is then
        // reported as passed.
        EXPECT_EQ(page.calls, c.calls);
    }
}

// A back request is less restricted than a key: a text field and live mode do not hold it up. Only
// a dialog or a hidden page makes it pass, and then the page must not be asked at all.
TEST(BackRequest, LeavesThePageShownUnlessADialogIsOverIt) {
    const struct {
        const char* name;
        PageKeySituation situation;
        bool handled;
    } cases[] = {
        {"shown", kOpen, true},
        {"in a text field", kInTextField, true},
        {"live mode", kLive, true},
        {"under a dialog", kUnderDialog, false},
        {"behind the library", kHidden, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeyboardPage page;
        EXPECT_EQ(backRequest(c.situation, page), c.handled);
        EXPECT_EQ(page.calls, c.handled ? std::vector<std::string>{"leave"} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace vensara
