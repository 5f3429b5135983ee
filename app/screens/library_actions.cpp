/*
 * Carries out what the user asks of the library: renaming, deleting, creating and reordering, and
 * the export and import of songs. Most actions open a dialog and do their work in its answer: they
 * change the store, call refresh() on the screen state and hand an exception to report(). Packing
 * and unpacking run on a worker thread, while a coroutine waits for the outcome and reports it.
 * Dialog answers and worker outcomes may come after this object is gone, so both check m_self
 * before touching it.
 */
#include "library_actions.h"

#include "errors.h"
#include "library_texts.h"
#include "song_package.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <utility>

namespace vensara {

namespace {

// The actions' controls show only once the store is open; this holds should a caller run one earlier.
LibraryStore& openStore(LibraryScreenState& state) {
    if (LibraryStore* library = state.library()) {
        return *library;
    }
    throw StateError("The library is not open yet.");
}

constexpr std::string_view kImportFailed = "Could not import this package: ";

std::string exportFailed(const std::string& name) {
    return "Could not export " + quotedName(name) + ": ";
}

// What a worker's packing gave, or its failure: an exception leaving the worker would arrive here only as a
// QUnhandledException, without its text.
struct PackingOutcome {
    // Left empty when failure is set, so failure has to be looked at first.
    PackedSong packed;
    std::exception_ptr failure;
};

// Packs on a worker thread, straight to the chosen file: packing writes beside it and renames over it once
// complete, so a failure keeps an earlier file whole, and actions that go meanwhile leave a whole package or
// none. Not a coroutine itself: GCC 12 destroys a lambda's captures twice when the lambda is made inside a
// co_await expression.
QFuture<PackingOutcome> packOnWorker(Song song, AudioStore audio, std::filesystem::path target) {
    // The worker owns its song, audio store and path, moved into the lambda, so nothing it reads
    // belongs to the caller, who may be gone before it ends.
    return QtConcurrent::run(
        [song = std::move(song), audio = std::move(audio), target = std::move(target)]() -> PackingOutcome {
            try {
                return {packSong(song, audio, target), nullptr};
            } catch (...) {
                return {{}, std::current_exception()};
            }
        });
}

struct UnpackingOutcome {
    // Read only once failure is found to be null.
    std::optional<Song> song;
    std::exception_ptr failure;
};

// Unpacks on a worker thread over a connection of its own to the library file, so that a song playing
// meanwhile keeps its tick while the audio streams in; the song lands in one transaction of that connection.
QFuture<UnpackingOutcome> unpackOnWorker(std::filesystem::path package, std::filesystem::path library,
                                         std::string setlistId, AudioStore audio) {
    return QtConcurrent::run([package = std::move(package), library = std::move(library),
                              setlistId = std::move(setlistId),
                              audio = std::move(audio)]() -> UnpackingOutcome {
        try {
            // Opened inside the try, so that a library file that cannot be opened comes back as a
            // failure just as a bad package does. The store lives for this one import and goes
            // when the lambda returns.
            LibraryStore store = LibraryStore::openFile(library);
            return {unpackSong(package, store, setlistId, audio), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
}

} // namespace

// The state and the dialogs are held by reference and must outlive this object; the audio store is
// its own, and each worker gets a copy.
LibraryActions::LibraryActions(LibraryScreenState& state, LibraryDialogs& dialogs, AudioStore audio)
    : m_state(state)
    , m_dialogs(dialogs)
    , m_audio(std::move(audio)) {}

// Wraps a dialog's answer so that it is dropped without a word once this object is gone. The steps
// capture a bare this, so the check has to come before the call. The weak pointer does not keep
// the object alive; it only tells whether m_self still exists. The returned lambda is not mutable,
// so a step must be callable as const: one that moves out of its own captures would not compile.
template <typename Step> auto LibraryActions::whileAlive(Step step) {
    return [alive = std::weak_ptr(m_self), step = std::move(step)](auto&&... answer) {
        if (!alive.expired()) {
            step(std::forward<decltype(answer)>(answer)...);
        }
    };
}

void LibraryActions::songAction(const Song& song, std::string_view action) {
    // Export comes before the release below because it only reads the stored song, so a loaded
    // song can stay loaded.
    if (action == "export") {
        exportSong(song);
        return;
    }
    // Asked before any dialog opens: if the song is not released, the action ends here and nothing
    // has changed.
    if (!m_state.releaseLoadedSong(song.id)) {
        return;
    }
    if (action == "rename") {
        rename(song);
    } else {
        remove(song);
    }
}

void LibraryActions::rename(const Song& song) {
    // The answer may come after the caller's song is gone, so the lambda keeps a copy of the id
    // rather than the reference.
    m_dialogs.askName("Rename song", song.name,
                      whileAlive([this, id = song.id](const std::optional<std::string>& name) {
                          try {
                              if (name) {
                                  openStore(m_state).renameSong(id, *name);
                              }
                              // Runs after a cancelled dialog too, since releaseLoadedSong() has
                              // already run by then.
                              m_state.refresh();
                          } catch (const std::exception& error) {
                              m_state.report(error);
                          }
                      }));
}

void LibraryActions::remove(const Song& song) {
    m_dialogs.confirmDelete("Delete song?", quotedName(song.name) + " and its timeline will be removed.",
                            whileAlive([this, id = song.id](bool confirmed) {
                                // The answer comes after songAction() has returned, so its
                                // exceptions are caught here and not by the caller.
                                try {
                                    if (confirmed) {
                                        openStore(m_state).deleteSong(id);
                                    }
                                    m_state.refresh();
                                } catch (const std::exception& error) {
                                    m_state.report(error);
                                }
                            }));
}

void LibraryActions::setlistAction(const Setlist& setlist, std::string_view action) {
    if (!m_state.releaseLoadedSong(setlist.id)) {
        return;
    }
    if (action == "rename") {
        rename(setlist);
    } else {
        remove(setlist);
    }
}

void LibraryActions::rename(const Setlist& setlist) {
    m_dialogs.askName("Rename collection", setlist.name,
                      whileAlive([this, id = setlist.id](const std::optional<std::string>& name) {
                          try {
                              if (name) {
                                  openStore(m_state).renameSetlist(id, *name);
                              }
                              m_state.refresh();
                          } catch (const std::exception& error) {
                              m_state.report(error);
                          }
                      }));
}

void LibraryActions::remove(const Setlist& setlist) {
    m_dialogs.confirmDelete("Delete collection?",
                            quotedName(setlist.name) + " and its songs will be removed from the library.",
                            whileAlive([this, id = setlist.id](bool confirmed) {
                                try {
                                    if (confirmed) {
                                        openStore(m_state).deleteSetlist(id);
                                        // The view leaves a deleted collection before the refresh,
                                        // which would otherwise run with a selection that is no
                                        // longer in the store.
                                        if (m_state.selectedId() == id) {
                                            m_state.showCollections();
                                        }
                                    }
                                    m_state.refresh();
                                } catch (const std::exception& error) {
                                    m_state.report(error);
                                }
                            }));
}

void LibraryActions::createSong() {
    // The new song belongs to the collection whose "Add song" was pressed.
    const std::optional<std::string> setlistId = m_state.selectedId();
    if (!setlistId) {
        return;
    }
    // The collection's id is copied into the answer, so a selection that changes while the dialog
    // is open does not send the song elsewhere.
    m_dialogs.askName("New song", "",
                      whileAlive([this, setlistId = *setlistId](const std::optional<std::string>& name) {
                          // Unlike in rename(), a cancelled dialog needs no refresh, since nothing
                          // was released or changed before it.
                          if (!name) {
                              return;
                          }
                          try {
                              const Song made = openStore(m_state).createSong(setlistId, *name);
                              // The list is refreshed before the song opens, so the library
                              // already shows it behind the page.
                              m_state.refresh();
                              m_state.openSong(made);
                          } catch (const std::exception& error) {
                              m_state.report(error);
                          }
                      }));
}

void LibraryActions::createSetlist() {
    m_dialogs.askName("New collection", "", whileAlive([this](const std::optional<std::string>& name) {
                          if (!name) {
                              return;
                          }
                          try {
                              openStore(m_state).createSetlist(*name);
                              m_state.refresh();
                          } catch (const std::exception& error) {
                              m_state.report(error);
                          }
                      }));
}

// Both numbers are rows of the list as shown, and to is the row where the song ends up, counted
// after it was taken out. Moving row 0 of A, B, C, D to row 2 first leaves B, C, D and then gives
// B, C, A, D.
void LibraryActions::reorderSongs(int from, int to) {
    const std::vector<Song>& songs = m_state.songs();
    const auto count = static_cast<int>(songs.size());
    // A drop that names no row of the list as it was drawn moves nothing.
    if (!m_state.selectedId() || from < 0 || from >= count || to < 0 || to >= count) {
        return;
    }
    // The ids are copied out of the state's own list, which the refresh below may replace.
    std::vector<std::string> ids;
    ids.reserve(songs.size());
    for (const Song& song : songs) {
        ids.push_back(song.id);
    }
    std::string moved = std::move(ids[static_cast<std::size_t>(from)]);
    ids.erase(ids.begin() + from);
    // After the erase the list is one shorter, so the highest row allowed, count - 1, is exactly
    // its end and still a valid place to insert.
    ids.insert(ids.begin() + to, std::move(moved));
    try {
        openStore(m_state).reorderSongs(*m_state.selectedId(), ids);
        m_state.refresh();
    } catch (const std::exception& error) {
        m_state.report(error);
    }
}

void LibraryActions::exportSong(const Song& song) {
    try {
        // The song as last stored, with its cues; a page that plays it keeps its unsaved edits out of it.
        Song stored = m_state.storedSong(song);
        const std::string suggested = fileSafe(stored.name) + ".vnt";
        // The suggested name is made first, because stored is moved into the lambda here. The try
        // around this covers reading the stored song; if that fails, no dialog opens.
        m_dialogs.saveLocation(suggested, whileAlive([this, stored = std::move(stored)](
                                                         const std::optional<std::filesystem::path>& target) {
                                   if (target) {
                                       // Runs on by itself; it reports its own failures.
                                       [[maybe_unused]] const QCoro::Task<> packing = pack(stored, *target);
                                   }
                               }));
    } catch (const std::exception& error) {
        m_state.report(exportFailed(song.name), error);
    }
}

// The parameters are taken by value because the coroutine runs on after its caller has returned,
// when references to the dialog's answer would no longer hold.
QCoro::Task<> LibraryActions::pack(Song stored, std::filesystem::path target) {
    // Copied into the coroutine before it waits: afterwards this object may be gone, and then even
    // reading m_self would be invalid.
    const std::weak_ptr<LibraryActions*> alive = m_self;
    // Kept for the notice, since stored is moved to the worker on the next line.
    const std::string name = stored.name;
    const QFuture<PackingOutcome> packing = packOnWorker(std::move(stored), m_audio, std::move(target));
    // Control goes back to the caller here, and the rest runs once the worker is done.
    const PackingOutcome outcome = co_await packing;
    // Only the notice is lost in this case; the worker has already finished with the file.
    if (alive.expired()) {
        co_return;
    }
    try {
        // Thrown again on this side, so that a failure of the packing and one of the notice end in
        // the same report.
        if (outcome.failure) {
            std::rethrow_exception(outcome.failure);
        }
        m_state.say(exportNotice(name, outcome.packed));
    } catch (const std::exception& error) {
        m_state.report(exportFailed(name), error);
    }
}

void LibraryActions::importSong() {
    // As with a new song, the collection is settled when the import is asked for, not when the
    // package is chosen or unpacked.
    const std::optional<std::string> setlistId = m_state.selectedId();
    if (!setlistId) {
        return;
    }
    m_dialogs.openPackage(
        whileAlive([this, setlistId = *setlistId](const std::optional<std::filesystem::path>& package) {
            if (package) {
                // Runs on by itself; it reports its own failures.
                [[maybe_unused]] const QCoro::Task<> unpacking = unpack(*package, setlistId);
            }
        }));
}

QCoro::Task<> LibraryActions::unpack(std::filesystem::path package, std::string setlistId) {
    const std::weak_ptr<LibraryActions*> alive = m_self;
    std::filesystem::path library;
    try {
        // Only the path is taken from the open store, as the worker opens the file for itself.
        // Should the store not be open, this is reported and no worker starts.
        library = openStore(m_state).file();
    } catch (const std::exception& error) {
        m_state.report(kImportFailed, error);
        co_return;
    }
    const QFuture<UnpackingOutcome> unpacking =
        unpackOnWorker(std::move(package), std::move(library), std::move(setlistId), m_audio);
    const UnpackingOutcome outcome = co_await unpacking;
    if (alive.expired()) {
        co_return;
    }
    try {
        if (outcome.failure) {
            std::rethrow_exception(outcome.failure);
        }
        // The worker wrote the song through another connection, so the screen has to read the
        // library again before the notice names it.
        m_state.refresh();
        m_state.say(importNotice(outcome.song->name));
    } catch (const std::exception& error) {
        m_state.report(kImportFailed, error);
    }
}

} // namespace vensara
