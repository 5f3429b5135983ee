// Finds the topmost item under a point without walking every item: items are filed by the columns of the
// content they cover, and those wider than a few columns (the lane content, long clips) are kept apart.
#pragma once

#include "canvas_scene.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vensara {

class SceneHitIndex {
public:
    // `items` in stacking order; they must outlive the index.
    SceneHitIndex(const std::vector<SceneItem>& items, double contentWidth);

    // The topmost item under the point that takes the pointer; none outside every item.
    const SceneItem* topmostAt(double x, double y) const;

private:
    std::size_t columnOf(double x) const;

    const std::vector<SceneItem>* m_items;
    double m_columnWidth = 1;
    // Column c holds m_filed[m_starts[c]] up to m_filed[m_starts[c + 1]]: item indexes, ascending.
    std::vector<std::uint32_t> m_starts;
    std::vector<std::uint32_t> m_filed;
    std::vector<std::uint32_t> m_wide;
};

} // namespace vensara
