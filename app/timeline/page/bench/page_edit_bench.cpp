// Measures, in one run, the page's document on a song of 10,000 cues:
//   1. one edit, a cue dragged and dropped (`moveCue` and `finishMove`, which files an undo step and saves
//   the
//      song into a real library file), against a full `saveSong` of that song, target <= 0.1x;
//   2. the memory that 200 such edits add to the edit history: the bytes the allocator has in use before and
//      after, in a document without a library so that only what the document keeps counts, against 16 MB.

#include "bench_rounds.h"
#include "fake_engine.h"
#include "library_store.h"
#include "manual_clock.h"
#include "page_document.h"
#include "sections.h"
#include "transport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vensara;
using namespace vensara::bench;
namespace fs = std::filesystem;

constexpr int kCues = 10000;
constexpr int kEdits = 200;
constexpr double kEditTarget = 0.1;
constexpr double kMemoryTargetMb = 16.0;

// The measured edits open no dialog.
class NoDialogs final : public PageDialogs {
public:
    void editCue(const CueEditorRequest&, std::function<void(std::optional<Cue>)>) override {}
    void askName(const std::string&, const std::string&,
                 std::function<void(std::optional<std::string>)>) override {}
    void pickAudioFiles(std::function<void(std::vector<std::filesystem::path>)>) override {}
};

// Markers, lyric lines and MIDI cues in turn, 300 ms apart, and one part over the whole song.
CueList songCues() {
    std::vector<Cue> cues;
    cues.reserve(kCues + 1);
    for (int i = 0; i < kCues; ++i) {
        CueData d{
            .id = "cue-" + std::to_string(i), .name = "Cue " + std::to_string(i), .timeMs = i * Ms{300}};
        switch (i % 3) {
        case 0:
            d.kind = EventKind::note;
            d.note = "Watch the drummer for the cut";
            break;
        case 1:
            d.kind = EventKind::lyric;
            d.durationMs = 250;
            break;
        default:
            d.kind = EventKind::noteOn;
            d.messages = {{EventKind::noteOn, 1, 60, 100}, {EventKind::controlChange, 2, 7, 90}};
            break;
        }
        cues.push_back(Cue(std::move(d)));
    }
    const CueList listed(std::move(cues));
    return listed.pushBack(wholeSong(timelineDuration(listed), "part"));
}

// A page's document over the song, with the page's transport on a fake engine; without a library nothing is
// stored.
class Page {
public:
    Page(LibraryStore* library, const Song& song) {
        m_fields.cues = song.cues;
        m_fields.lengthMs = timelineDuration(song.cues);
        m_fields.loaded = true;
        m_transport = std::make_unique<Transport>(m_fields, TransportHooks{}, m_engine, nullptr, m_clock);
        m_document = std::make_unique<PageDocument>(m_fields, *m_transport, library, m_dialogs, song,
                                                    PageDocumentHooks{});
        // The page files its first snapshot as the song opens.
        m_document->persist();
    }
    ~Page() { m_document.reset(); }

    // Drags the nth cue (spread over the song, so that each edit lands in another part of the list) 10 ms
    // later and drops it.
    void edit(int n) {
        const Cue cue = m_fields.cues[static_cast<std::size_t>(n) * 7919 % kCues];
        m_document->moveCue(cue, cue.timeMs() + 10, cue.laneId());
        m_document->finishMove();
    }
    const CueList& cues() const { return m_fields.cues; }
    const PageDocument& document() const { return *m_document; }

private:
    PageFields m_fields;
    std::shared_ptr<test_support::ManualClock> m_clock = std::make_shared<test_support::ManualClock>();
    test_support::FakeEngine m_engine{*m_clock};
    NoDialogs m_dialogs;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<PageDocument> m_document;
};

void benchEdit(const fs::path& folder) {
    const fs::path file = folder / "library.sqlite3";
    LibraryStore store = LibraryStore::openFile(file);
    Song song = store.createSong(store.createSetlist("Bench"), "Big song");
    song.cues = songCues();
    store.saveSong(song);
    Page page(&store, song);

    // Every timed write starts on an emptied write-ahead log, so that a checkpoint, which copies its pages
    // into the file every few writes, lands in no run. It runs on a connection of its own.
    SqliteConnection checkpoints = SqliteConnection::open(SqliteApi::load(), file);
    const auto checkpoint = [&] { checkpoints.execute("PRAGMA wal_checkpoint(RESTART)"); };
    int edits = 0;
    std::vector<Contender> contenders{
        {checkpoint, [&] { page.edit(edits++); }, {}},
        // The song as the page has it, written whole: any other write of the song makes the store forget the
        // rows it saved. The next edit then starts from what this save wrote.
        {[&] {
             store.renameSong(song.id, song.name);
             checkpoint();
         },
         [&] { store.saveSong(song.copyWith({.cues = page.cues()})); },
         {}},
    };
    const std::vector<double> medians = medianSeconds(contenders);
    if (store.song(song.id).cues.size() != page.cues().size()) {
        std::fprintf(stderr, "page_edit_bench: the stored song lost cues\n");
        std::exit(1);
    }
    reportRatio("one edit + its save, 10,000 cues / full saveSong", medians[0], medians[1], kEditTarget);
}

double inUseMb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void benchHistoryMemory() {
    Song song;
    song.cues = songCues();
    Page page(nullptr, song);
    const double before = inUseMb();
    for (int n = 0; n < kEdits; ++n) {
        page.edit(n);
    }
    const double added = inUseMb() - before;
    if (page.document().history().undoLabel() != "the move") {
        std::fprintf(stderr, "page_edit_bench: the edits were not filed\n");
        std::exit(1);
    }
    std::printf("%-58s %6.2f MB (target <= %.0f MB)\n", "memory that 200 edits of it add to the history",
                added, kMemoryTargetMb);
}

} // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "vensara-page-edit-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        return 1;
    }
    const fs::path folder = pattern;
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    benchEdit(folder);
    benchHistoryMemory();
    fs::remove_all(folder);
    return 0;
}
