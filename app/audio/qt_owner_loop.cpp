#include "qt_owner_loop.h"

#include <QMetaObject>
#include <QTimer>

namespace vensara {

void QtOwnerLoop::post(std::function<void()> work) {
    QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
}

void QtOwnerLoop::postAfter(std::chrono::milliseconds delay, std::function<void()> work) {
    // A coarse timer may fire up to 5 % early, which would cut a time-out short.
    QTimer::singleShot(delay, Qt::PreciseTimer, &m_context, std::move(work));
}

} // namespace vensara
