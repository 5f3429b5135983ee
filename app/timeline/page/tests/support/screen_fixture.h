// A stand-in page for the page screen's tests and benchmark: the page's fields and the rest of what the
// screen shows, the actions it was asked for (each applied the simple way the page does), and a rebuild of
// the attached screen after each.
#pragma once

#include "fake_level_source.h"
#include "page_screen.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

class ScreenPage : public PageScreenActions {
public:
    PageFields fields;
    LanePalette palette;
    std::string backLabel = "Friday set";
    std::string songName = "Night Drive";
    bool hasPrevious = true;
    bool hasNext = true;
    bool consoleVisible = false;
    int zoomPercent = 100;
    std::optional<std::string> undoLabel;
    std::optional<std::string> redoLabel;
    bool playing = false;
    double beatPulse = 1;
    std::optional<int> countInBeat;
    bool engineReady = true;
    FakeLevelSource levels;
    // Every action in the order asked, with its argument: "jump 5000", "metre 6/8", "bpm 12".
    std::vector<std::string> calls;

    PageScreenState state() const;
    // A screen of this page; it is rebuilt after every action.
    std::unique_ptr<PageScreen> makeScreen(TimelineCanvasArgs callbacks = {});
    void rebuild();

    void leave() override;
    void undo() override;
    void redo() override;
    void setLiveMode(bool on) override;
    void syncZoom(int percent) override;
    void toggleFullscreen() override;
    void openSettings() override;
    void toggleConsole() override;
    void clearConsole() override;
    void closeConsole() override;
    void toggleMetronome() override;
    void editBpm(const std::string& text) override;
    void submitBpm() override;
    void chooseMetre(int beatsPerBar, int beatUnit) override;
    void changeClickVolume(double volume) override;
    void releaseClickVolume() override;
    void jump(Ms ms) override;
    void play() override;
    void stop() override;
    void navigate(int offset) override;

private:
    void called(std::string call);

    PageScreen* m_screen = nullptr;
};

} // namespace vensara
