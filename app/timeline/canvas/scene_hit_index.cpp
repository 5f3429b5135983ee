/*
 * Files item indexes by content column at construction, then answers a point query by scanning one
 * column and the list of wide items. Each list holds its indexes in ascending stacking order, so a
 * search runs backwards and stops at its first hit. The index keeps a pointer to the items, so the
 * vector must stay in place and unchanged while the index is used.
 */
#include "scene_hit_index.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vensara {

namespace {

// Columns are never narrower than a pill, so that most items fall in one or two of them; items across more
// than a few columns (the lane content, long clips) are kept apart.
constexpr double kMinColumnWidth = 64;
constexpr std::size_t kItemsPerColumn = 4;
constexpr std::size_t kWideColumns = 4;
constexpr std::size_t kMaxColumns = 1 << 16;

} // namespace

SceneHitIndex::SceneHitIndex(const std::vector<SceneItem>& items, double contentWidth)
    : m_items(&items) {
    const double width = std::max(contentWidth, 1.0);
    const auto fitting = static_cast<std::size_t>(width / kMinColumnWidth);
    // The lower bound of 1 keeps an empty scene valid. With 1000 items on 6400 px, 250 columns are
    // wanted but 100 fit, each 64 px wide.
    const std::size_t columns =
        std::clamp<std::size_t>(std::min(items.size() / kItemsPerColumn, fitting), 1, kMaxColumns);
    m_columnWidth = width / static_cast<double>(columns);

    // Two passes, counting then filing, so that the columns share one array.
    m_starts.assign(columns + 1, 0);
    const auto span = [&](const SceneItem& item) -> std::optional<std::pair<std::size_t, std::size_t>> {
        // The negated comparisons turn away NaN sizes as well as zero and negative ones.
        if (item.ignoresPointer() || !(item.rect.width > 0) || !(item.rect.height > 0)) {
            return std::nullopt;
        }
        return std::pair(columnOf(item.rect.x), columnOf(item.rect.right()));
    };
    for (const SceneItem& item : items) {
        if (const auto s = span(item); s && s->second - s->first < kWideColumns) {
            for (std::size_t c = s->first; c <= s->second; ++c) {
                // Counts go one slot up, so that the running sum gives the starts: counts 2, 0, 3
                // become 0, 2, 2, 5.
                ++m_starts[c + 1];
            }
        }
    }
    for (std::size_t c = 0; c < columns; ++c) {
        m_starts[c + 1] += m_starts[c];
    }
    m_filed.resize(m_starts[columns]);
    std::vector<std::uint32_t> next(m_starts.begin(), m_starts.end() - 1);
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const auto s = span(items[i]);
        if (!s) {
            continue;
        }
        if (s->second - s->first >= kWideColumns) {
            m_wide.push_back(i);
            continue;
        }
        for (std::size_t c = s->first; c <= s->second; ++c) {
            m_filed[next[c]++] = i;
        }
    }
}

std::size_t SceneHitIndex::columnOf(double x) const {
    const double column = std::floor(x / m_columnWidth);
    if (!(column > 0)) {
        return 0;
    }
    // `m_starts` has one entry more than there are columns. Items past either end are filed by the
    // same clamping, so a point out there still finds them.
    return std::min(static_cast<std::size_t>(column), m_starts.size() - 2);
}

const SceneItem* SceneHitIndex::topmostAt(double x, double y) const {
    const std::vector<SceneItem>& items = *m_items;
    const auto topmost = [&](const std::uint32_t* first, const std::uint32_t* last) -> std::int64_t {
        for (const std::uint32_t* it = last; it != first;) {
            --it;
            if (items[*it].rect.contains(x, y)) {
                return *it;
            }
        }
        return -1;
    };
    const std::size_t c = columnOf(x);
    // The higher index lies on top; -1 loses to any hit.
    const std::int64_t best =
        std::max(topmost(m_filed.data() + m_starts[c], m_filed.data() + m_starts[c + 1]),
                 topmost(m_wide.data(), m_wide.data() + m_wide.size()));
    return best < 0 ? nullptr : &items[static_cast<std::size_t>(best)];
}

} // namespace vensara
