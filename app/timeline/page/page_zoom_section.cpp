/*
 * Turns button clicks and typed text into zoom percentages for the callback, and shows the page's
 * zoom in the field. Requests go out through m_applyZoom, while m_percent changes only in rebuild,
 * so the page must call rebuild with the new zoom for the field and the next button step to follow
 * it.
 */
#include "page_zoom_section.h"

#include "design_system.h"
#include "ds_form_icons.h"
#include "outside_tap.h"
#include "page_icons.h"
#include "page_zoom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace vensara {

PageZoomSection::PageZoomSection(std::function<void(int)> applyZoom, QWidget* parent)
    : QWidget(parent)
    , m_applyZoom(std::move(applyZoom))
    , m_zoomOut(new DsIconButton(pageIcon(PageIcon::zoomOut), [this] { m_applyZoom(zoomedOut(m_percent)); },
                                 {.tooltip = QStringLiteral("Zoom out")}))
    , m_field(fieldFor(QStringLiteral("100"), false))
    , m_zoomIn(new DsIconButton(dsIcon(DsIconShape::plus), [this] { m_applyZoom(zoomedIn(m_percent)); },
                                {.tooltip = QStringLiteral("Zoom in")})) {
    m_field->setObjectName(QStringLiteral("zoomField"));
    m_field->setFixedWidth(kFieldWidth);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The suffix sits inside the field's right edge; the text keeps clear of it.
    auto* suffix = dsLabel(QStringLiteral("%"), dsBodyFont(), ds::kSmallText);
    suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inside = new QHBoxLayout(m_field);
    inside->setContentsMargins(0, 0, 8, 0);
    inside->addStretch(1);
    inside->addWidget(suffix);
    m_field->setTextMargins(0, 0, 8, 0);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    new OutsideTap(m_field, [this] { showPercent(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_zoomOut);
    row->addWidget(m_field);
    row->addWidget(m_zoomIn);
}

void PageZoomSection::rebuild(int zoomPercent) {
    // Must be read before the next line stores the new zoom.
    const bool changed = zoomPercent != m_percent;
    m_percent = zoomPercent;
    // A zoom from elsewhere (the wheel, the buttons) replaces what is being typed, as the page's field shows
    // the zoom it syncs to.
    if (changed || !m_field->hasFocus()) {
        showPercent();
    }
}

void PageZoomSection::submit() {
    const std::optional<std::int64_t> typed = zoomFieldPercent(m_field->text().toStdString());
    // Text that is no number asks for the current zoom again; 9999 asks for 3200.
    m_applyZoom(typed ? clampZoomPercent(*typed) : m_percent);
    // With focus in the field, rebuild leaves the text alone when the zoom is unchanged, so a
    // refused or clamped entry is put back here.
    showPercent();
}

void PageZoomSection::showPercent() {
    const QString shown = QString::number(m_percent);
    // Setting equal text would still move the cursor and drop the selection.
    if (m_field->text() != shown) {
        m_field->setText(shown);
    }
}

} // namespace vensara
