/*
 * Flows layout items left to right and breaks to a new line when the next one no longer fits the
 * width. The height query and the actual placement both run through arrange, so the height
 * reported for a width matches the lines later laid out at it. Nothing is cached: each call
 * measures the items' size hints afresh and skips items that report themselves empty, so hidden
 * widgets leave no gap.
 */
#include "wrapping_row.h"

#include <QWidget>

#include <algorithm>

namespace vensara {

WrappingRow::WrappingRow(Qt::Alignment lineAlignment, int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent)
    , m_lineAlignment(lineAlignment)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrappingRow::~WrappingRow() {
    // The layout owns its items; takeAt gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void WrappingRow::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* WrappingRow::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int WrappingRow::heightForWidth(int width) const {
    // The zero height does no harm, since arrange reads only the rectangle's position and width.
    return arrange(QRect(0, 0, width, 0), false);
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize WrappingRow::sizeHint() const {
    QSize size(0, 0);
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        size.setWidth(size.width() + (size.width() > 0 ? m_spacing : 0) + hint.width());
        size.setHeight(std::max(size.height(), hint.height()));
    }
    return size;
}

QSize WrappingRow::minimumSize() const {
    QSize size(0, 0);
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    return size;
}

int WrappingRow::arrange(const QRect& rect, bool apply) const {
    struct Line {
        int begin = 0;
        int end = 0;
        int width = 0;
        int height = 0;
    };
    // First the lines, then each line's items at its alignment.
    QList<Line> lines;
    Line line;
    for (int i = 0; i < m_items.size(); ++i) {
        const QLayoutItem* item = m_items[i];
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // With spacing 8 and width 100, items of 50 and 40 share a line (98), and a following 30
        // would need 136, so it wraps. The first test keeps an item wider than the rectangle from
        // leaving an empty line before it.
        if (line.width > 0 && line.width + m_spacing + hint.width() > rect.width()) {
            lines.append(line);
            line = Line{};
        }
        if (line.width == 0) {
            line.begin = i;
        }
        line.width += (line.width > 0 ? m_spacing : 0) + hint.width();
        line.height = std::max(line.height, hint.height());
        line.end = i + 1;
    }
    if (line.width > 0) {
        lines.append(line);
    }
    int y = rect.y();
    for (const Line& each : lines) {
        if (apply) {
            // A line wider than the rectangle starts at its left edge instead of a negative
            // offset.
            int x = rect.x() + ((m_lineAlignment & Qt::AlignHCenter) != 0
                                    ? std::max(0, (rect.width() - each.width) / 2)
                                    : 0);
            for (int i = each.begin; i < each.end; ++i) {
                QLayoutItem* item = m_items[i];
                if (item->isEmpty()) {
                    continue;
                }
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (each.height - hint.height()) / 2), hint));
                x += hint.width() + m_spacing;
            }
        }
        y += each.height + m_lineSpacing;
    }
    // Takes off the gap added after the last line: heights 20 and 30 with line spacing 6 give 62 -
    // 6 = 56.
    return lines.isEmpty() ? 0 : y - m_lineSpacing - rect.y();
}

} // namespace vensara
