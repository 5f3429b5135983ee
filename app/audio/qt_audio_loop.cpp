#include "audio_loop.h"

#include "background_priority.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

namespace vensara {
namespace {

class QtAudioLoop final : public AudioLoop {
public:
    void post(std::function<void()> work) override {
        QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
    }

    void startRepeating(std::chrono::milliseconds period, std::function<void()> tick) override {
        stopRepeating();
        m_timer.setInterval(period);
        m_tick = QObject::connect(&m_timer, &QTimer::timeout, &m_context, std::move(tick));
        m_timer.start();
    }

    void stopRepeating() override {
        m_timer.stop();
        QObject::disconnect(m_tick);
    }

    void offLoop(std::function<void()> work, std::function<void()> done) override {
        // The work's writes reach the loop through this flag, not only through Qt's own locks, so that the
        // thread sanitizer, which cannot see into Qt, sees their order too.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        // The watcher is the context's child: gone with the loop, it delivers nothing more.
        auto* watcher = new QFutureWatcher<void>(&m_context);
        QObject::connect(watcher, &QFutureWatcher<void>::finished, &m_context,
                         [watcher, finished, done = std::move(done)] {
                             watcher->deleteLater();
                             // True by now; the load orders the work's writes before `done`.
                             finished->load(std::memory_order_acquire);
                             done();
                         });
        watcher->setFuture(QtConcurrent::run([work = std::move(work), finished] {
            {
                // Copies and decodes of whole files, beside a song that plays.
                const platform::BackgroundPriority background;
                work();
            }
            finished->store(true, std::memory_order_release);
        }));
    }

private:
    QObject m_context;
    QTimer m_timer;
    QMetaObject::Connection m_tick;
};

} // namespace

std::unique_ptr<AudioLoop> makeQtAudioLoop() {
    return std::make_unique<QtAudioLoop>();
}

} // namespace vensara
