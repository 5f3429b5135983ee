#include "library_screen.h"

#include "audio_engine.h"
#include "ds_dialog.h"
#include "errors.h"
#include "library_actions.h"
#include "library_notices.h"
#include "library_view.h"
#include "midi_output.h"
#include "native_audio.h"
#include "qt_library_dialogs.h"
#include "settings_dialog.h"
#include "timeline_page.h"
#include "unawaited.h"
#include "windows_window.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

namespace vensara {

namespace {

using namespace std::chrono_literals;

// How long a close request waits for a running take to be filed before the window closes regardless.
constexpr auto kTakeFilingLimit = 5s;

// The page of the loaded song as the library's rules see it.
class PageOfLoadedSong final : public LoadedPage {
public:
    explicit PageOfLoadedSong(LibraryPage& page)
        : m_page(page) {}

    bool busy() const override { return m_page.busy(); }
    bool playing() const override { return m_page.playing(); }
    bool recording() const override { return m_page.recording(); }
    bool recordBusy() const override { return m_page.recordBusy(); }
    QCoro::Task<> stopRecording() override { return m_page.stopRecording(); }
    void pause() override { m_page.pausePlayback(); }
    void persist() override { m_page.store(); }

private:
    LibraryPage& m_page;
};

template <class Item> const Item* withId(const std::vector<Item>& items, const std::string& id) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

// The work for Qt's thread pool: its exception is kept for the awaiting step, and its end is published
// through an atomic flag of ours as well as Qt's locks, so that the thread sanitizer sees the order too. A
// plain function, so that the captures live in the function object alone.
struct WorkerOutcome {
    std::exception_ptr failure;
    std::atomic<bool> finished = false;
};

std::function<void()> reporting(std::function<void()> work, std::shared_ptr<WorkerOutcome> outcome) {
    return [work = std::move(work), outcome = std::move(outcome)] {
        try {
            work();
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->finished.store(true, std::memory_order_release);
    };
}

QCoro::Task<void> onWorker(std::function<void()> work) {
    const auto outcome = std::make_shared<WorkerOutcome>();
    QFuture<void> running = QtConcurrent::run(reporting(std::move(work), outcome));
    co_await running;
    outcome->finished.load(std::memory_order_acquire); // true by now; orders the work's writes before ours
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
}

} // namespace

LibraryServices LibraryServices::system() {
    return {.openStore = [] { return LibraryStore::open(); },
            .makeEngine = [] { return std::make_unique<AudioEngine>(executableFolder()); },
            .makeMidi = [] { return std::make_unique<MidiOutput>(); },
            .makeDialogs = [](QWidget* over) { return std::make_unique<QtLibraryDialogs>(over); },
            .audioStore = AudioStore()};
}

LibraryScreen::LibraryScreen(LibraryServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    m_dialogs = m_services.makeDialogs(this);
    m_state = std::make_unique<LibraryScreenState>(
        m_services.openStore, onWorker,
        LibraryScreenHooks{.changed = [this] { scheduleRebuild(); },
                           .notice = [this](const LibraryNotice& notice) { m_notices->show(notice); },
                           .page = [this]() -> LoadedPage* {
                               // A page whose song is no longer the loaded one is only waiting to go.
                               return m_page && m_pageKey == m_state->pageKey() ? m_loaded.get() : nullptr;
                           }});
    m_actions = std::make_unique<LibraryActions>(*m_state, *m_dialogs, m_services.audioStore);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_view = new LibraryView(*this, this);
    m_stack->addWidget(m_view);
    m_notices = new LibraryNotices(this);
    setFocusPolicy(Qt::StrongFocus);
    qApp->installEventFilter(this);

    m_state->initialize();
    rebuildNow();
}

LibraryScreen::~LibraryScreen() {
    qApp->removeEventFilter(this);
    // The page goes first: it leaves the services' hooks as it found them.
    m_loaded.reset();
    m_page.reset();
    m_actions.reset();
    // The MIDI output was closed by the window's close request, or is closed now, and only then the engine.
    if (m_midiClosed) {
        m_midi.reset();
    }
    unawaited(shutdown(std::move(m_midi), std::move(m_engine)));
    // The store closes at once, before the services have finished: nothing in their shut-down uses it.
    m_state.reset();
}

QCoro::Task<> LibraryScreen::shutdown(std::unique_ptr<MidiOutput> midi, std::unique_ptr<AudioEngine> engine) {
    try {
        if (midi) {
            co_await midi->dispose();
        }
        if (engine) {
            co_await engine->close();
            engine->dispose();
        }
    } catch (const std::exception&) {
        // The process is ending and nobody is left to tell; the services release what they hold as they go.
    }
}

void LibraryScreen::rebuildNow() {
    m_rebuildPending = false;
    rebuild();
}

void LibraryScreen::scheduleRebuild() {
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    // After the current frame: the page and the state call back from within their own changes.
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending) {
            rebuildNow();
        }
    });
}

void LibraryScreen::rebuild() {
    syncPage();
    LibraryViewState view{.loadError = m_state->loadError(),
                          .loading = m_state->library() == nullptr,
                          .setlists = m_state->setlists(),
                          .songs = m_state->songs(),
                          .fullscreen = fullscreen::WindowsWindow::isFullscreen()};
    if (const Setlist* selected = m_state->selected()) {
        view.selected = *selected;
    }
    if (const std::optional<Song>& current = m_state->current()) {
        view.strip = LibraryStripState{.songName = current->name,
                                       .playing = m_page && m_page->playing(),
                                       .pageExists = m_page != nullptr};
    }
    m_view->rebuild(view);
    m_stack->setCurrentWidget(m_page && m_state->editorOpen() ? static_cast<QWidget*>(m_page.get()) : m_view);
    m_notices->raise();
}

void LibraryScreen::syncPage() {
    const std::optional<Song>& current = m_state->current();
    if (!current || (m_page && m_pageKey != m_state->pageKey())) {
        m_loaded.reset();
        m_page.reset();
    }
    if (!current) {
        return;
    }
    LoadedPageValues values;
    try {
        values = m_state->loadedPageValues();
    } catch (const std::exception& error) {
        m_state->report(error);
        values = {.visible = m_state->editorOpen(), .backLabel = m_state->backLabel()};
    }
    if (!m_page) {
        const std::weak_ptr<LibraryScreen*> alive = m_self;
        m_pageKey = m_state->pageKey();
        m_page = std::make_unique<TimelinePage>(
            PageContract{.library = m_state->library(),
                         .song = *current,
                         .backLabel = values.backLabel,
                         .onClose = [this] { m_state->closeEditor(); },
                         .onTransportChanged = [this] { scheduleRebuild(); },
                         .visible = values.visible,
                         .hasPrevious = values.hasPrevious,
                         .hasNext = values.hasNext,
                         .onNavigate = [this](int delta) { unawaited(m_state->navigateSong(delta)); },
                         .toggleFullscreen = [this] { toggleFullscreen(); }},
            engine(), &midi(), this);
        m_loaded = std::make_unique<PageOfLoadedSong>(*m_page);
        m_stack->addWidget(m_page.get());
    }
    m_page->update(values.visible, values.hasPrevious, values.hasNext, values.backLabel);
}

AudioEngine& LibraryScreen::engine() {
    if (!m_engine) {
        m_engine = m_services.makeEngine();
    }
    return *m_engine;
}

MidiOutput& LibraryScreen::midi() {
    if (!m_midi) {
        m_midi = m_services.makeMidi();
    }
    return *m_midi;
}

bool LibraryScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == window()) {
        if (m_readyToClose) {
            return false;
        }
        event->ignore();
        if (!m_closing) {
            m_closing = true;
            unawaited(prepareToClose());
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window()) {
        return libraryKey(static_cast<QKeyEvent&>(*event));
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        return backRequest();
    }
    return QWidget::eventFilter(watched, event);
}

bool LibraryScreen::libraryKey(const QKeyEvent& event) {
    // The page has its own keys; a dialog, a menu or another window keeps them.
    if ((m_page && m_state->editorOpen()) || !window()->isVisible() ||
        QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr ||
        dialogOpenIn(*window())) {
        return false;
    }
    if (event.key() == Qt::Key_F11 && event.modifiers() == Qt::NoModifier) {
        if (!event.isAutoRepeat()) {
            toggleFullscreen();
        }
        return true;
    }
    const bool altLeft = event.key() == Qt::Key_Left && event.modifiers() == Qt::AltModifier;
    if (event.key() == Qt::Key_Back || altLeft) {
        return backRequest();
    }
    return false;
}

bool LibraryScreen::backRequest() {
    if ((m_page && m_state->editorOpen()) || !m_state->selectedId()) {
        return false;
    }
    m_state->showCollections();
    return true;
}

QCoro::Task<> LibraryScreen::prepareToClose() {
    const std::weak_ptr<LibraryScreen*> alive = m_self;
    if (m_page && m_page->recording()) {
        // The take is filed by its page; a stop that hangs must not keep the window open for ever.
        auto filed = std::make_shared<bool>(false);
        unawaited([](QCoro::Task<> stopping, std::shared_ptr<bool> done) -> QCoro::Task<> {
            try {
                co_await std::move(stopping);
            } catch (const std::exception&) {
                // The page reports a take it could not file on its console; the close goes on.
            }
            *done = true;
        }(m_page->stopRecording(), filed));
        const auto until = std::chrono::steady_clock::now() + kTakeFilingLimit;
        while (!*filed && std::chrono::steady_clock::now() < until) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(20ms);
            co_await tick;
            if (alive.expired()) {
                co_return;
            }
        }
    }
    if (m_page) {
        // Pausing silences the notes that sound.
        m_page->pausePlayback();
    }
    if (m_midi) {
        co_await m_midi->dispose();
        if (alive.expired()) {
            co_return;
        }
        m_midiClosed = true;
    }
    m_readyToClose = true;
    // On a later turn: with nothing to wait for, the close request that started this is still being
    // delivered, and a close inside it would be lost (the Windows host offers its request that way and keeps
    // the window when the offer is refused).
    QTimer::singleShot(0, this, [this] { window()->close(); });
}

void LibraryScreen::showCollections() {
    m_state->showCollections();
}

void LibraryScreen::toggleFullscreen() {
    // The window keeps the state; the next build reads it from there.
    fullscreen::WindowsWindow::toggleFullscreen();
    scheduleRebuild();
}

void LibraryScreen::openSettings() {
    try {
        SettingsDialog::open(this, m_state->library(), engine(), m_page ? m_page->outputsTab() : nullptr,
                             [this, alive = std::weak_ptr<LibraryScreen*>(m_self)] {
                                 if (!alive.expired() && m_page) {
                                     m_page->settingsChanged();
                                 }
                             });
    } catch (const std::exception& error) {
        m_state->report(error);
    }
}

void LibraryScreen::retry() {
    m_state->retry();
}

void LibraryScreen::openCollection(const std::string& setlistId) {
    m_state->openCollection(setlistId);
}

void LibraryScreen::createSetlist() {
    m_actions->createSetlist();
}

void LibraryScreen::setlistAction(const std::string& setlistId, const std::string& action) {
    if (const Setlist* setlist = withId(m_state->setlists(), setlistId)) {
        m_actions->setlistAction(*setlist, action);
    }
}

void LibraryScreen::importSong() {
    m_actions->importSong();
}

void LibraryScreen::createSong() {
    m_actions->createSong();
}

void LibraryScreen::openSong(const std::string& songId) {
    if (const Song* song = withId(m_state->songs(), songId)) {
        m_state->openSong(*song);
    }
}

void LibraryScreen::songAction(const std::string& songId, const std::string& action) {
    if (const Song* song = withId(m_state->songs(), songId)) {
        m_actions->songAction(*song, action);
    }
}

void LibraryScreen::reorderSongs(int from, int to) {
    m_actions->reorderSongs(from, to);
}

void LibraryScreen::showPage() {
    m_state->showPage();
}

void LibraryScreen::play() {
    if (m_page) {
        m_page->startPlayback();
    }
}

void LibraryScreen::stop() {
    if (m_page) {
        m_page->stopPlayback();
    }
}

} // namespace vensara
