/*
 * Frames page content in wells, cards, header bars and titled sections, and draws the bars and
 * rules around it. The constructors build Qt layouts, which make the widgets put into them
 * children of the container, so those are deleted along with it. Painting is separate from layout:
 * the paint handlers draw only the background, and the children paint themselves on top. The panel
 * header also reacts to resizing, because its title is cut again for each new width.
 */
#include "ds_containers.h"

#include "design_theme.h"
#include "ds_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vensara {

namespace {

// Attaches the layout to the owner, and adding the child reparents it there, so the caller gives
// up ownership. A null child leaves an empty frame that still has its padding.
QVBoxLayout* holding(QWidget* owner, QWidget* child, QMargins padding) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    if (child != nullptr) {
        layout->addWidget(child);
    }
    return layout;
}

} // namespace

DsWell::DsWell(QWidget* child, QMargins padding, double radius, QGradientStops gradient, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_gradient(std::move(gradient)) {
    holding(this, child, padding);
}

void DsWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path, so the box moves in by half a pixel to keep the
    // outline on whole pixels and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setStops(m_gradient);
    painter.setPen(QPen(QColor(0xFF07090A), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, m_radius, m_radius);
}

DsCard::DsCard(QWidget* child, QMargins padding, QWidget* parent)
    : QWidget(parent) {
    holding(this, child, padding);
    auto* shadow = new DsShadow(this);
    // The radius of 8 matches the one given to dsPaintCardFace(); change both together or the
    // shadow's corners no longer follow the card's.
    shadow->setShape({}, 8);
    shadow->setShadow(dsWithOpacity(0xFF000000, 0.45), 5, dsBlurSigma(12));
}

void DsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    dsPaintCardFace(painter, rect(), 8);
}

void paintDsHeaderBar(QPainter& painter, const QRectF& rect) {
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, QColor(0xFF343A41));
    fill.setColorAt(1, QColor(0xFF262B31));
    painter.fillRect(rect, fill);
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), dsWithOpacity(0xFFFFFFFF, 0.05));
    // QRectF::bottom() is top plus height, so the last row starts one above it: a bar 36 high from
    // 0 has its dark line at 35.
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), QColor(0xFF0A0B0D));
}

DsPanelHeader::DsPanelHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_title(title.toUpper())
    , m_label(dsLabel(m_title, dsFont(12, 700, 0.96), ds::kTitleText)) {
    setMinimumHeight(36);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With an ignored width policy the text no longer sets a minimum width. Otherwise a long title
    // would keep the header wide and never get cut.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 5);
    row->setSpacing(8);
    row->addWidget(m_label, 1);
    if (trailing != nullptr) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

// Gives the text as displayed, so a title that was cut ends in its ellipsis here; the full one
// stays in m_title.
QString DsPanelHeader::shownTitle() const {
    return m_label->text();
}

void DsPanelHeader::elide() {
    // Cuts from m_title rather than from the label's present text, so that widening the header
    // brings the lost letters back.
    m_label->setText(m_label->fontMetrics().elidedText(m_title, Qt::ElideRight, m_label->width()));
}

void DsPanelHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt passes a resize to the layout before this handler runs, so the label already has its new
    // width.
    elide();
}

void DsPanelHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintDsHeaderBar(painter, QRectF(rect()));
}

DsTopBar::DsTopBar(const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    bool filled = false;
    for (QWidget* child : children) {
        // The children must not be null, as their size policies are read here before they are
        // added.
        const bool expands = (child->sizePolicy().expandingDirections() & Qt::Horizontal) != 0;
        row->addWidget(child, expands ? 1 : 0, Qt::AlignVCenter);
        filled = filled || expands;
    }
    // Without an expanding child the row would spread its spare width among the children; the
    // stretch takes it and packs them to the left.
    if (!filled) {
        row->addStretch(1);
    }
}

void DsTopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bar(rect());
    QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
    fill.setColorAt(0, QColor(0xFF2A2F35));
    fill.setColorAt(1, QColor(0xFF1C2024));
    painter.fillRect(bar, fill);
    painter.fillRect(QRectF(0, 0, width(), 1), dsWithOpacity(0xFFFFFFFF, 0.07));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), QColor(0xFF07080A));
}

DsRule::DsRule(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DsRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), dsWithOpacity(0xFFFFFFFF, 0.06));
}

DsSection::DsSection(const QString& title, QWidget* content, const QString& description, QWidget* parent)
    : QWidget(parent)
    , m_title(dsLabel(title.toUpper(), dsSmallLabelFont(), ds::kSmallText))
    , m_descriptionText(description) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(m_title);
    heading->addWidget(new DsRule, 1, Qt::AlignVCenter);
    column->addLayout(heading);
    if (!description.isEmpty()) {
        column->addSpacing(8);
        m_description = dsLabel(QString(), dsFont(11), ds::kMutedText);
        m_description->setTextFormat(Qt::RichText);
        m_description->setWordWrap(true);
        // The line height needs rich text, so the description is escaped first; a "<" or "&" in it
        // would otherwise be read as markup.
        m_description->setText(QStringLiteral("<p style=\"line-height:145%\">") +
                               description.toHtmlEscaped() + QStringLiteral("</p>"));
        column->addWidget(m_description);
    }
    column->addSpacing(12);
    if (content != nullptr) {
        column->addWidget(content);
    }
}

QString DsSection::shownTitle() const {
    return m_title->text();
}

// Returns the stored plain text, because the label's own text holds the paragraph markup and
// escapes.
QString DsSection::shownDescription() const {
    return m_description != nullptr ? m_descriptionText : QString();
}

} // namespace vensara
