#pragma once

#include "time_units.h"

#include <array>
#include <cstddef>

namespace vensara {

// How far ahead of the playhead the engine renders its output. A click setting takes effect from the rendered
// position on, so a switch meant for a beat has to be sent this much before it. The rendered position moves
// in whole blocks, so the lead is the largest of the last second's samples rather than their mean.
class ClickLead {
public:
    // Samples past this come from a seek or start that the engine has not yet followed; no output buffer that
    // a live show can use is that deep.
    static constexpr Ms kMaxLeadMs = 250;
    static constexpr std::size_t kWindow = 200;

    void reset() { m_count = 0; }
    void sample(double renderedMs, Ms playheadMs);
    // Whole milliseconds, rounded up; 0 before any sample.
    Ms lead() const;

private:
    std::array<double, kWindow> m_samples{};
    std::size_t m_count = 0;
    std::size_t m_next = 0;
};

} // namespace vensara
