#include "background_priority.h"

#include <windows.h>

namespace vensara::platform {

// The lowest of the normal class's levels: the scheduler runs every ready thread above it first, and still
// lifts a thread that has waited long.
BackgroundPriority::BackgroundPriority() {
    m_priority = GetThreadPriority(GetCurrentThread());
    if (m_priority == THREAD_PRIORITY_ERROR_RETURN) {
        return;
    }
    m_lowered = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST) != 0;
}

BackgroundPriority::~BackgroundPriority() {
    if (m_lowered) {
        SetThreadPriority(GetCurrentThread(), m_priority);
    }
}

} // namespace vensara::platform
