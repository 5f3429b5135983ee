#include "audio_loop.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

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
