/*
 * Draws the console lines as one rich-text label inside a scroll area, under a header with the two
 * buttons. The page hands over the whole deque each time; `showLines` compares it with the copy
 * kept from the last drawing and rebuilds the HTML only on a difference. Colours are chosen per
 * line from its kind and text, and the scroll position is followed only when the view was already
 * at the end.
 */
#include "page_console_panel.h"

#include "design_system.h"
#include "page_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vensara {

namespace {

constexpr int kLineFontSize = 12;

QString colourName(QRgb colour) {
    return QColor(colour).name();
}

} // namespace

QRgb PageConsolePanel::colourOf(const ConsoleLine& line) {
    // Tested before the text, so a failure that mentions MIDI is still drawn in the failure
    // colour.
    if (line.kind == ReportKind::failure) {
        return kFailureColour;
    }
    // The search is case-sensitive: a notice with "midi" in lower case keeps the ordinary line
    // colour.
    if (line.text.find("MIDI") != std::string::npos) {
        return kMidiColour;
    }
    return kLineColour;
}

PageConsolePanel::PageConsolePanel(std::function<void()> onClear, std::function<void()> onClose,
                                   QWidget* parent)
    : QWidget(parent)
    , m_clear(new DsIconButton(pageIcon(PageIcon::clear), std::move(onClear),
                               {.size = 26, .iconSize = 14, .tooltip = QStringLiteral("Clear console")}))
    , m_close(new DsIconButton(dsCloseIcon(), std::move(onClose),
                               {.size = 26, .iconSize = 12, .tooltip = QStringLiteral("Close console")}))
    , m_scroll(new QScrollArea)
    , m_body(new QLabel) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("consoleHeader"));
    header->setFixedHeight(kHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 8, 0);
    headerRow->setSpacing(8);
    auto* chevron = new QLabel;
    chevron->setPixmap(
        dsTintedIcon(pageIcon(PageIcon::chevron), 14, QColor(ds::kSmallText), devicePixelRatioF()));
    headerRow->addWidget(chevron);
    headerRow->addWidget(dsLabel(QStringLiteral("Console"), dsMonoFont(13), ds::kBodyText));
    headerRow->addStretch(1);
    headerRow->addWidget(m_clear);
    headerRow->addWidget(m_close);

    m_body->setObjectName(QStringLiteral("consoleLines"));
    m_body->setFont(dsMonoFont(kLineFontSize));
    // Rich text gives each line its own colour in a single label, which also lets a selection span
    // several lines. Text put into it must be escaped.
    m_body->setTextFormat(Qt::RichText);
    m_body->setWordWrap(true);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_body->setContentsMargins(12, 6, 12, 6);
    m_body->setStyleSheet(QStringLiteral("background: transparent;"));
    m_scroll->setWidget(m_body);
    // The label follows the viewport's width, so long lines wrap; the horizontal bar can stay off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_scroll, 1);
    // Puts the placeholder text in place before any line arrives.
    showLines({});
}

void PageConsolePanel::showLines(const std::deque<ConsoleLine>& lines) {
    // `m_shown` starts out empty, so without `m_drawn` the constructor's call with no lines would
    // count as unchanged and the placeholder would never appear.
    if (m_drawn && lines == m_shown) {
        return;
    }
    m_drawn = true;
    m_shown = lines;
    if (lines.empty()) {
        m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_body->setText(QStringLiteral("<div style=\"color:%1\">%2</div>")
                            .arg(colourName(kEmptyColour), kEmptyText.toHtmlEscaped()));
        return;
    }
    // Oldest first, so that the newest line ends at the bottom edge.
    QString html;
    // The deque holds the newest line first: C, B, A is written out as A, B, C.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        // Both values go into one `arg` call, so a "%1" inside a line's text is not taken for a
        // placeholder. `pre-wrap` keeps runs of spaces.
        html += QStringLiteral("<div style=\"color:%1; white-space:pre-wrap\">%2</div>")
                    .arg(colourName(colourOf(*line)),
                         (QStringLiteral("\u203A ") + QString::fromStdString(line->text)).toHtmlEscaped());
    }
    // Read before the text is replaced, since new text changes the bar's range. When everything
    // fits, value and maximum are equal, which counts as the bottom.
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_body->setText(html);
    // A reader who scrolled back keeps the place; otherwise the view stays on the newest line once the new
    // text is laid out.
    if (atBottom) {
        // The scroll area is the timer's context object, so the call is dropped if the area is
        // destroyed first.
        QTimer::singleShot(0, m_scroll, [scroll = m_scroll] {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    }
}

void PageConsolePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF0E1013));
    // Painted after the fill, at the same height as the header widget that lies over it.
    paintDsHeaderBar(painter, QRectF(0, 0, width(), kHeaderHeight));
}

} // namespace vensara
