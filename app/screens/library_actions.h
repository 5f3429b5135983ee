#pragma once

#include "audio_store.h"
#include "library_dialogs.h"
#include "library_screen_state.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vensara {

// The library's actions on collections and songs: create, rename, delete, reorder, export and import. Each
// returns at once and goes on when its dialog answers; every failure ends in the screen's report, and the
// screen lists the store again afterwards. An answer that arrives after the actions are gone is ignored, so
// the screen must destroy its actions before its state and its dialogs. UI thread only; an export packs on
// a worker thread and says how it went once packing is done.
class LibraryActions {
public:
    LibraryActions(LibraryScreenState& state, LibraryDialogs& dialogs, AudioStore audio);
    LibraryActions(const LibraryActions&) = delete;
    LibraryActions& operator=(const LibraryActions&) = delete;

    // "rename", "export" or "delete" (any other action deletes, after the confirmation).
    void songAction(const Song& song, std::string_view action);
    // "rename" or "delete" (likewise).
    void setlistAction(const Setlist& setlist, std::string_view action);
    // A new song at the end of the shown collection, opened at once; nothing while no collection is shown.
    void createSong();
    // A new collection at the end of the list; the collections stay shown.
    void createSetlist();
    // Writes the song as last stored, with its audio, to a package file where the user chooses.
    void exportSong(const Song& song);
    // Reads a package the user chooses into the shown collection as a new song; nothing without one.
    void importSong();
    // Moves the shown collection's song at `from` to `to`, its place in the list after the move.
    void reorderSongs(int from, int to);

private:
    // The step as a continuation that does nothing once these actions are gone.
    template <typename Step> auto whileAlive(Step step);

    void rename(const Song& song);
    void remove(const Song& song);
    void rename(const Setlist& setlist);
    void remove(const Setlist& setlist);
    // Packs on a worker thread, so that this thread's events (a playing song's transport tick among them) go
    // on meanwhile, then says how it went unless these actions are gone by then.
    QCoro::Task<> pack(Song stored, std::filesystem::path target);
    // The same for an import into the collection, over a connection of the worker's own.
    QCoro::Task<> unpack(std::filesystem::path package, std::string setlistId);

    LibraryScreenState& m_state;
    LibraryDialogs& m_dialogs;
    AudioStore m_audio;
    std::shared_ptr<LibraryActions*> m_self = std::make_shared<LibraryActions*>(this);
};

} // namespace vensara
