#include "elided_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vensara {

QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    if (text.isEmpty() || maxLines < 1) {
        return lines;
    }
    const QFontMetricsF metrics(font);
    const double room = std::max(0.0, width);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, room);
            break;
        }
        line.setLineWidth(room);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

ElidedLabel::ElidedLabel(const QFont& font, QColor colour, int maxLines, Qt::Alignment alignment,
                         QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_maxLines(std::max(1, maxLines))
    , m_alignment(alignment) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
}

QStringList ElidedLabel::shownLines() const {
    return elidedLines(m_text, font(), width(), m_maxLines);
}

int ElidedLabel::heightOf(int lines) const {
    const QFontMetricsF metrics(font());
    return static_cast<int>(std::ceil(metrics.height() + (std::max(1, lines) - 1) * metrics.lineSpacing()));
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1,
            m_maxLines > 1 ? heightForWidth(width()) : heightOf(1)};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, heightOf(1)};
}

int ElidedLabel::heightForWidth(int width) const {
    return heightOf(static_cast<int>(elidedLines(m_text, font(), width, m_maxLines).size()));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    const QStringList lines = shownLines();
    if (lines.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_colour);
    const QFontMetricsF metrics(font());
    const double block = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    double top = 0;
    if ((m_alignment & Qt::AlignVCenter) != 0) {
        top = (height() - block) / 2;
    } else if ((m_alignment & Qt::AlignBottom) != 0) {
        top = height() - block;
    }
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines) {
        painter.drawText(QRectF(0, top, width(), metrics.height()), horizontal | Qt::AlignVCenter, line);
        top += metrics.lineSpacing();
    }
}

} // namespace vensara
