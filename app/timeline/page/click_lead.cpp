#include "click_lead.h"

#include <algorithm>
#include <cmath>

namespace vensara {

void ClickLead::sample(double renderedMs, Ms playheadMs) {
    const double ahead = renderedMs - static_cast<double>(playheadMs);
    if (!std::isfinite(ahead) || ahead > static_cast<double>(kMaxLeadMs)) {
        return;
    }
    if (m_count == 0) {
        m_next = 0;
    }
    // Behind the playhead (the engine's start lead) a switch needs no head start.
    m_samples[m_next] = std::max(ahead, 0.0);
    m_next = (m_next + 1) % kWindow;
    m_count = std::min(m_count + 1, kWindow);
}

Ms ClickLead::lead() const {
    double largest = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
        largest = std::max(largest, m_samples[i]);
    }
    return static_cast<Ms>(std::ceil(largest));
}

} // namespace vensara
