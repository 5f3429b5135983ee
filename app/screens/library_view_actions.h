// What the library view's controls ask of the library screen. The screen acts, reports its own failures in
// a notice and builds the view again; no action throws.
#pragma once

#include <string>

namespace vensara {

class LibraryViewActions {
public:
    virtual ~LibraryViewActions() = default;

    // The top bar.
    virtual void showCollections() = 0;
    virtual void toggleFullscreen() = 0;
    virtual void openSettings() = 0;
    // The load error's button.
    virtual void retry() = 0;

    // The collections grid.
    virtual void openCollection(const std::string& setlistId) = 0;
    virtual void createSetlist() = 0;
    // "rename" or "delete".
    virtual void setlistAction(const std::string& setlistId, const std::string& action) = 0;

    // The songs pane.
    virtual void importSong() = 0;
    virtual void createSong() = 0;
    virtual void openSong(const std::string& songId) = 0;
    // "rename", "export" or "delete".
    virtual void songAction(const std::string& songId, const std::string& action) = 0;
    // A row dropped by its number: its old position and the one it has in the list after the move.
    virtual void reorderSongs(int from, int to) = 0;

    // The strip of the loaded song.
    virtual void showPage() = 0;
    // Starts, or pauses while playing.
    virtual void play() = 0;
    virtual void stop() = 0;
};

} // namespace vensara
