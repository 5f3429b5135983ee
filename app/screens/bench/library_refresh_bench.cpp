// A refresh of the library screen showing a collection of 500 songs (the store's listing and the view built
// again from it) against the store's listing alone, over a library file of 500 songs in 20 collections.
// The two take turns within each round, so that a change of load reaches both alike; prints the median of
// each and their ratio, which cannot be below 1 as the refresh runs the listing itself.
#include "audio_engine.h"
#include "bench_app.h"
#include "bench_rounds.h"
#include "library_screen.h"
#include "library_store.h"
#include "library_view.h"
#include "midi_output.h"
#include "qt_library_dialogs.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vensara;

constexpr int kCollections = 20;
constexpr int kSongsPerCollection = 25;
constexpr int kRefreshesPerRun = 10;

// A contender that runs the step a few times per timed run.
bench::Contender repeated(std::function<void()> step) {
    return {.prepare = [] {},
            .run =
                [step = std::move(step)] {
                    for (int i = 0; i < kRefreshesPerRun; ++i) {
                        step();
                    }
                },
            .seconds = {}};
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
    std::vector<bench::Contender> contenders{
        repeated([&] {
            screen.state().refresh();
            screen.rebuildNow();
        }),
        repeated([&] {
            const auto setlists = listing.setlists();
            const auto songs = listing.songs(shown);
            if (setlists.empty() || songs.size() != kCollections * kSongsPerCollection) {
                std::abort();
            }
        }),
    };
    const std::vector<double> medians = bench::medianSeconds(contenders, 15);
    const double refresh = medians[0] / kRefreshesPerRun;
    const double store = medians[1] / kRefreshesPerRun;
    std::printf("library screen refresh, 500 songs shown: %.2f ms\n", refresh * 1e3);
    std::printf("store listing alone (collections and the 500 songs): %.2f ms\n", store * 1e3);
    std::printf("ratio refresh / listing: %.2fx\n", refresh / store);
    std::filesystem::remove_all(folder);
    return 0;
}
