/*
 * Shows where the user is and offers the page-wide commands, sending each click to the page
 * through the actions interface and changing no page state itself. The page's answer comes back as
 * a rebuild, which renews the title, the enabled buttons, the tooltips and the zoom. Full-screen
 * state arrives by its own call, since the page state does not carry it. The widgets are made once
 * and live as long as the bar; a change of arrangement replaces only the layout that places them.
 */
#include "page_top_bar.h"

#include "design_system.h"
#include "ds_bar_icons.h"
#include "page_buttons.h"
#include "page_icons.h"
#include "page_screen_actions.h"
#include "page_zoom_section.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>

namespace vensara {

namespace {

constexpr int kMiddleGap = 82;
constexpr int kLiveSize = 36;

} // namespace

// The title in one line, cut with an ellipsis where the bar has no room for all of it.
class PageTopBar::Title : public QWidget {
public:
    Title() {
        setFont(dsFont(14, 500));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setText(const QString& text) {
        if (text != m_text) {
            m_text = text;
            // The size hint is computed from the text, so the layout has to ask for it again; a
            // repaint alone would leave the title at its old width.
            updateGeometry();
            update();
        }
    }
    QString text() const { return m_text; }
    // Used both for painting and for the title reported to callers, so the two cannot drift apart.
    QString shown() const { return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width()); }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Rounding up and adding a pixel gives the text slightly more than its measured width, so
        // a title laid out at its hint is not cut by a fraction of a pixel: an advance of 120.3
        // asks for 122.
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1,
                static_cast<int>(std::ceil(metrics.height()))};
    }
    // A minimum width of zero lets the layout squeeze the title, which then shows an ellipsis,
    // before the buttons have to give way.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor(ds::kTitleText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown());
    }

private:
    QString m_text;
};

// The callbacks capture the bar and reach the page through a stored reference, so the actions
// object must outlive every click. The tooltips set here hold until the first rebuild. Live mode
// is only ever switched on from this bar.
PageTopBar::PageTopBar(PageScreenActions& actions, std::function<void(int)> applyZoom, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_row(new QWidget)
    , m_back(new DsIconButton(pageIcon(DsBarIcon::back), [this] { m_actions.leave(); },
                              {.tooltip = QStringLiteral("Back to songs")}))
    , m_mark(new DsWordmark)
    , m_title(new Title)
    , m_undo(new DsIconButton(pageIcon(PageIcon::undo), [this] { m_actions.undo(); },
                              {.tooltip = QStringLiteral("Nothing to undo")}))
    , m_redo(new DsIconButton(pageIcon(PageIcon::redo), [this] { m_actions.redo(); },
                              {.tooltip = QStringLiteral("Nothing to redo")}))
    , m_live(new DsIconButton(pageIcon(PageIcon::liveMode), [this] { m_actions.setLiveMode(true); },
                              {.kind = DsButtonKind::accent,
                               .size = kLiveSize,
                               .iconSize = 20,
                               .tooltip = QStringLiteral("Live mode")}))
    , m_zoom(new PageZoomSection(std::move(applyZoom)))
    , m_fullscreen(new DsIconButton(pageIcon(DsBarIcon::fullscreen), [this] { m_actions.toggleFullscreen(); },
                                    {.tooltip = QStringLiteral("Fullscreen (F11)")}))
    , m_settings(new DsIconButton(pageIcon(DsBarIcon::settings), [this] { m_actions.openSettings(); },
                                  {.tooltip = QStringLiteral("Settings")}))
    , m_console(new DsIconButton(pageIcon(PageIcon::console), [this] { m_actions.toggleConsole(); },
                                 {.tooltip = QStringLiteral("Show console")}))
    , m_enterIcon(pageIcon(DsBarIcon::fullscreen))
    , m_leaveIcon(leaveFullScreenIcon()) {
    m_title->setObjectName(QStringLiteral("pageTitle"));
    for (QWidget* child : std::initializer_list<QWidget*>{m_back, m_mark, m_title, m_undo, m_redo, m_live,
                                                          m_zoom, m_fullscreen, m_settings, m_console}) {
        // The row becomes the parent here, independently of any layout, because arrange deletes
        // and remakes the layout while the widgets live on.
        child->setParent(m_row);
    }
    m_row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new DsTopBar({m_row}));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    arrange(true, true);
}

void PageTopBar::rebuild(const PageScreenState& state) {
    m_title->setText(QString::fromStdString(state.backLabel) + QStringLiteral(" / ") +
                     QString::fromStdString(state.songName));
    // Leaving is blocked while recording is busy. This call and those for Undo and Redo hand over
    // the same action the constructor gave the button, so a change to one must be made in both
    // places.
    showEnabled(*m_back, !state.fields.recordBusy, [this] { m_actions.leave(); });
    showEnabled(*m_undo, state.undoLabel.has_value(), [this] { m_actions.undo(); });
    // The label names the edit: "Move clip" gives "Undo Move clip". The test comes before the
    // dereference because an empty stack has no label.
    showTooltip(*m_undo, state.undoLabel ? QStringLiteral("Undo ") + QString::fromStdString(*state.undoLabel)
                                         : QStringLiteral("Nothing to undo"));
    showEnabled(*m_redo, state.redoLabel.has_value(), [this] { m_actions.redo(); });
    showTooltip(*m_redo, state.redoLabel ? QStringLiteral("Redo ") + QString::fromStdString(*state.redoLabel)
                                         : QStringLiteral("Nothing to redo"));
    m_zoom->rebuild(state.zoomPercent);
    showAccent(*m_console, state.consoleVisible, state.consoleVisible);
    showTooltip(*m_console,
                state.consoleVisible ? QStringLiteral("Hide console") : QStringLiteral("Show console"));
}

void PageTopBar::showFullscreenState(bool fullscreen) {
    showAccent(*m_fullscreen, fullscreen, false);
    // Both icons were made in the constructor, so switching only picks one of them.
    m_fullscreen->setIcon(fullscreen ? m_leaveIcon : m_enterIcon);
    showTooltip(*m_fullscreen,
                fullscreen ? QStringLiteral("Leave fullscreen (F11)") : QStringLiteral("Fullscreen (F11)"));
}

void PageTopBar::arrange(bool wide, bool zoomShown) {
    // Set before the early return, because the zoom section can come or go at a width that leaves
    // the arrangement as it is.
    m_zoom->setVisible(zoomShown);
    // The wide flag starts out false, so on its own it would make a first narrow call look already
    // done and leave the row without a layout; the second flag rules that out.
    if (m_arranged && wide == m_wide) {
        return;
    }
    m_arranged = true;
    m_wide = wide;
    // The widgets stay children of the row; only the layout that places them is made anew.
    delete m_row->layout();
    // Qt does not install a second layout on a widget that still has one, so the old one has to be
    // gone by now.
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (wide) {
        auto* left = new QHBoxLayout;
        left->setSpacing(10);
        left->addWidget(m_back);
        left->addWidget(m_mark);
        left->addWidget(m_title, 1);
        // The left and right groups have the same stretch factor, so the space left by the fixed
        // middle is split evenly between them as long as both fit.
        row->addLayout(left, 1);
        row->addWidget(m_undo);
        row->addWidget(m_redo);
        row->addWidget(m_live);
        row->addSpacing(kMiddleGap);
        auto* right = new QHBoxLayout;
        right->setSpacing(10);
        // The stretch comes first and takes up the spare width, pushing the right group against
        // the bar's end.
        right->addStretch(1);
        for (QWidget* child : std::initializer_list<QWidget*>{m_zoom, m_fullscreen, m_settings, m_console}) {
            right->addWidget(child);
        }
        row->addLayout(right, 1);
        return;
    }
    row->addWidget(m_back);
    row->addWidget(m_mark);
    row->addWidget(m_title, 1);
    row->addWidget(m_undo);
    row->addWidget(m_redo);
    row->addWidget(m_live);
    row->addStretch(1);
    for (QWidget* child : std::initializer_list<QWidget*>{m_zoom, m_fullscreen, m_settings, m_console}) {
        row->addWidget(child);
    }
}

QString PageTopBar::title() const {
    return m_title->text();
}

QString PageTopBar::shownTitle() const {
    return m_title->shown();
}

QWidget* PageTopBar::titleLabel() const {
    return m_title;
}

} // namespace vensara
