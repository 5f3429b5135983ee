#pragma once

#include "owner_loop.h"

#include <QObject>

namespace vensara {

// The Qt event loop of the thread that makes it. Work still queued when it is destroyed is dropped.
class QtOwnerLoop final : public OwnerLoop {
public:
    void post(std::function<void()> work) override;
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work) override;

private:
    QObject m_context;
};

} // namespace vensara
