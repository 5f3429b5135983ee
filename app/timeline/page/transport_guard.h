#pragma once

#include <cstdint>
#include <memory>

namespace vensara {

// Lives as long as the page's transport; every start and every pause moves the generation on.
struct TransportLife {
    std::uint64_t generation = 0;
};

// Taken before an asynchronous step of play or of the count-in waits, and asked after each wait: whether the
// page still exists and no start or pause has happened since. Asking it never touches the page itself, so a
// step may hold it after the page is gone.
class TransportGuard {
public:
    explicit TransportGuard(const std::shared_ptr<TransportLife>& life)
        : m_life(life)
        , m_generation(life->generation) {}

    bool pageAlive() const { return !m_life.expired(); }
    explicit operator bool() const {
        const auto life = m_life.lock();
        return life && life->generation == m_generation;
    }

private:
    std::weak_ptr<TransportLife> m_life;
    std::uint64_t m_generation;
};

} // namespace vensara
