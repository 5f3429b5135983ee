/*
 * Stands in for the page behind the keyboard code: an action asked for is added to `calls` as
 * text, in order, and those that report success answer from `answers`. The visibility, live mode
 * and stroke queries only read fields a test can set beforehand, and leave no entry. Leaving live
 * mode is the one action that also changes such a field.
 */
#pragma once

#include "page_keys.h"

#include <string>
#include <vector>

namespace vensara::test_support {

// How deleting, stepping and going to a jump point answer.
struct KeyAnswers {
    bool deletes = true;
    bool moves = true;
    int jumpPoints = 3;
};

// Writes down every action the keys ask for, by name, and answers as set.
class FakeKeyboardPage final : public KeyboardPage {
public:
    bool shown = true;
    bool live = false;
    // The lookup finds no value for any name it is asked about.
    ShortcutStrokes strokes = readShortcuts([](std::string_view) { return std::nullopt; });
    KeyAnswers answers;
    std::vector<std::string> calls;

    bool visible() const override { return shown; }
    bool liveMode() const override { return live; }
    const ShortcutStrokes& shortcutStrokes() const override { return strokes; }

    void leaveLiveMode() override {
        calls.emplace_back("leaveLiveMode");
        live = false;
    }
    void undo() override { calls.emplace_back("undo"); }
    void redo() override { calls.emplace_back("redo"); }
    void runShortcut(ShortcutAction action) override { calls.emplace_back(actionName(action)); }
    void toggleFullscreen() override { calls.emplace_back("toggleFullscreen"); }
    void play() override { calls.emplace_back("play"); }
    bool deleteSelection() override {
        calls.emplace_back("deleteSelection");
        return answers.deletes;
    }
    bool step(bool forward) override {
        calls.emplace_back(forward ? "step forward" : "step back");
        return answers.moves;
    }
    bool goToJumpPoint(int index) override {
        calls.push_back("goTo " + std::to_string(index));
        // With 3 jump points, index 2 succeeds and index 3 fails; the call is written down either
        // way.
        return index < answers.jumpPoints;
    }
    void leave() override { calls.emplace_back("leave"); }
};

} // namespace vensara::test_support
