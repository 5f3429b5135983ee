#include "background_priority.h"

#include <pthread.h>
#include <sched.h>

namespace vensara::platform {

// SCHED_IDLE, not a higher nice value: an unprivileged thread may leave it again, and the pool's threads are
// shared with work that must not stay lowered.
BackgroundPriority::BackgroundPriority() {
    sched_param own{};
    if (pthread_getschedparam(pthread_self(), &m_policy, &own) != 0) {
        return;
    }
    m_priority = own.sched_priority;
    const sched_param idle{};
    m_lowered = pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) == 0;
}

BackgroundPriority::~BackgroundPriority() {
    if (m_lowered) {
        sched_param own{};
        own.sched_priority = m_priority;
        pthread_setschedparam(pthread_self(), m_policy, &own);
    }
}

} // namespace vensara::platform
