// A refresh of the library screen showing a collection of 500 songs (the store's listing and the view built
// again from it) against the store's listing alone, over a library file of 500 songs in 20 collections.
// Prints the fastest of several rounds of each and their ratio.
#include "audio_engine.h"
#include "bench_app.h"
#include "library_screen.h"
#include "library_store.h"
#include "library_view.h"
#include "midi_output.h"
#include "qt_library_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace vensara;

constexpr int kCollections = 20;
constexpr int kSongsPerCollection = 25;
constexpr int kRounds = 15;
constexpr int kRefreshesPerRound = 10;

// Nanoseconds per call of the fastest round.
template <class Step> double fastest(Step step) {
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRefreshesPerRound; ++i) {
            step();
        }
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / kRefreshesPerRound);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    bench::preferOffscreen();
    QApplication app(argc, argv);
    if (!bench::installTheme(app)) {
        return 1;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vensara-refresh-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path database = folder / "library.sqlite3";

    std::string shown;
    {
        LibraryStore library = LibraryStore::openFile(database);
        // The 500 songs the screen lists lie in one collection, the rest of the library around it.
        shown = library.createSetlist("Everything");
        for (int i = 0; i < kCollections * kSongsPerCollection; ++i) {
            library.createSong(shown, "Song " + std::to_string(i + 1));
        }
        for (int c = 1; c < kCollections; ++c) {
            const std::string id = library.createSetlist("Set " + std::to_string(c));
            for (int s = 0; s < kSongsPerCollection; ++s) {
                library.createSong(id, "Song " + std::to_string(c) + "." + std::to_string(s + 1));
            }
        }
    }

    LibraryScreen screen(
        LibraryServices{.openStore = [&] { return LibraryStore::openFile(database); },
                        .makeEngine = [] { return std::unique_ptr<AudioEngine>(); },
                        .makeMidi = [] { return std::unique_ptr<MidiOutput>(); },
                        .makeDialogs = [](QWidget* over) { return std::make_unique<QtLibraryDialogs>(over); },
                        .audioStore = AudioStore(folder / "support")});
    screen.resize(1280, 720);
    screen.show();
    // The store opens on a worker.
    while (screen.state().opening()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    screen.state().openCollection(shown);
    screen.rebuildNow();
    QApplication::processEvents();

    LibraryStore listing = LibraryStore::openFile(database);
    const double store = fastest([&] {
        const auto setlists = listing.setlists();
        const auto songs = listing.songs(shown);
        if (setlists.empty() || songs.size() != kCollections * kSongsPerCollection) {
            std::abort();
        }
    });
    const double refresh = fastest([&] {
        screen.state().refresh();
        screen.rebuildNow();
    });
    std::printf("library screen refresh, 500 songs shown: %.2f ms\n", refresh / 1e6);
    std::printf("store listing alone (collections and the 500 songs): %.2f ms\n", store / 1e6);
    std::printf("ratio refresh / listing: %.2fx\n", refresh / store);
    std::filesystem::remove_all(folder);
    return 0;
}
