#pragma once

#include "library_store.h"
#include "sequence.h"

#include <optional>
#include <string>
#include <vector>

namespace vensara {

// The strip of the loaded song under the library.
struct LibraryStripState {
    std::string songName;
    bool playing = false;
    // False while the page's state does not exist: the strip's buttons then do nothing.
    bool pageExists = false;

    bool operator==(const LibraryStripState&) const = default;
};

// Everything the library view shows, read from the screen's state at each build.
struct LibraryViewState {
    // Shown instead of the lists, with Retry.
    std::optional<std::string> loadError;
    // The store is still opening.
    bool loading = true;
    // The shown collection; none shows the collections.
    std::optional<Setlist> selected;
    std::vector<Setlist> setlists;
    // The shown collection's songs, without their cues.
    std::vector<Song> songs;
    // None while no song is loaded.
    std::optional<LibraryStripState> strip;
    // What the last full-screen switch of the window left.
    bool fullscreen = false;
};

} // namespace vensara
