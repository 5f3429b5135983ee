/*
 * Draws the latest report beside a lamp at the foot of the page. A rebuild sets the lamp's colour
 * and light and hands the text to an inner widget, which wraps it afresh whenever it paints. The
 * same wrapping answers queries about the lines shown, so what is reported and what is drawn come
 * from one computation at the current width.
 */
#include "page_status_line.h"

#include "design_system.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vensara {

namespace {

constexpr int kMaxLines = 2;

} // namespace

// The report wrapped to the width in at most two lines.
class PageStatusLine::Text : public QWidget {
public:
    Text() {
        setFont(dsSmallBodyFont());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Two lines' room is reserved whatever the text, so the bar keeps its height when a report
        // grows from one line to two. Rounding up keeps a fractional line spacing from clipping
        // the second line.
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * kMaxLines)));
    }

    void setText(const QString& text) {
        if (text != m_text) {
            m_text = text;
            update();
        }
    }
    QString text() const { return m_text; }

    QStringList lines() const {
        QStringList result;
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width());
            // With a limit of two, this holds once one line is stored. The second line then takes
            // everything from its start, not just what the layout would fit, so the ellipsis
            // appears exactly when text is left over.
            if (result.size() == kMaxLines - 1) {
                // The last line takes the rest of the text, cut to the width.
                const QString rest = m_text.mid(line.textStart());
                result << QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width());
                break;
            }
            // A line broken between words keeps the space at its end, which trimming removes.
            result << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return result;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor(ds::kSmallText));
        const double spacing = QFontMetricsF(font()).lineSpacing();
        const QStringList shown = lines();
        // A single line sits in the middle of the two lines' room.
        double y = shown.size() == 1 ? spacing / 2 : 0;
        for (const QString& line : shown) {
            painter.drawText(QRectF(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += spacing;
        }
    }

private:
    QString m_text;
};

PageStatusLine::PageStatusLine(QWidget* parent)
    : QWidget(parent)
    , m_lamp(new DsLed(QColor(kIdleColour), false, 8))
    , m_text(new Text) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(8);
    row->addWidget(m_lamp, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PageStatusLine::rebuild(const std::string& statusText, bool playing, bool engineReady) {
    m_lamp->setColour(QColor(playing ? kPlayingColour : kIdleColour));
    m_lamp->setLit(playing || engineReady);
    m_text->setText(QString::fromStdString(statusText));
}

QString PageStatusLine::text() const {
    return m_text->text();
}

QStringList PageStatusLine::shownLines() const {
    return m_text->lines();
}

void PageStatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF121418));
    // Painted after the fill, or the one-pixel edge at the top would be covered.
    painter.fillRect(QRect(0, 0, width(), 1), QColor(0xFF07080A));
}

} // namespace vensara
