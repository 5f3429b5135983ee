/*
 * Draws the shortcut rows and builds the page that stacks them. A row stores neither its stroke
 * nor whether it captures; it asks the session at each paint, so a repaint is enough to bring it
 * up to date. A left click toggles the capture in the session and then calls the context's changed
 * function, which reaches each row through the redraw it registered when the page was built. That
 * way a row that loses the capture or its key to another is repainted too.
 */
#include "shortcut_rows.h"

#include "design_theme.h"
#include "ds_containers.h"
#include "settings_pages.h"
#include "settings_session.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vensara {

namespace {

constexpr int kCapHeight = 30;
constexpr int kGap = 12;
constexpr int kRowHeight = 38;

} // namespace

ShortcutRow::ShortcutRow(SettingsPageContext& context, ShortcutAction action, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_action(action) {
    setObjectName(QString::fromStdString("shortcut-" + std::string(actionName(action))));
    setFixedHeight(kRowHeight);
    setCursor(Qt::PointingHandCursor);
}

bool ShortcutRow::isCapturing() const {
    return m_context.session.capturing() == m_action;
}

QString ShortcutRow::capText() const {
    if (isCapturing()) {
        return QStringLiteral("Press a key\u2026");
    }
    // at() throws for a missing action, so the fields must hold an entry for every action that has
    // a row.
    const std::optional<KeyStroke>& stroke = m_context.session.fields().shortcuts.at(m_action);
    return stroke ? QString::fromStdString(stroke->label()) : QStringLiteral("None");
}

void ShortcutRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // At a width of 512 the label gets 325, and the cap below starts at 337.5 and is 174 wide; the
    // half pixels centre a thin outline on whole pixels.
    const double labelWidth = (width() - kGap) * 0.65;
    painter.setFont(dsBodyFont());
    painter.setPen(QColor(ds::kBodyText));
    painter.drawText(QRectF(0, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(label(m_action)));

    const QRectF cap(labelWidth + kGap + 0.5, (height() - kCapHeight) / 2.0 + 0.5,
                     width() - labelWidth - kGap - 1, kCapHeight - 1);
    const bool capturing = isCapturing();
    const bool unset = !capturing && !m_context.session.fields().shortcuts.at(m_action);
    painter.setPen(QPen(QColor(capturing ? ds::kPrimary : ds::kFieldBorder), capturing ? 1.5 : 1));
    painter.setBrush(QColor(ds::kFieldFill));
    painter.drawRoundedRect(cap, 4, 4);
    painter.setFont(dsMonoFont(13));
    painter.setPen(QColor(capturing ? ds::kPrimary : unset ? ds::kMutedText : ds::kTitleText));
    painter.drawText(cap, Qt::AlignCenter, capText());
}

void ShortcutRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_context.session.tapShortcut(m_action);
        m_context.changed();
    }
}

QWidget* shortcutsPage(SettingsPageContext& context) {
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Needs the actions to be numbered from 0 without gaps.
    for (int i = 0; i < kShortcutActionCount; ++i) {
        auto* row = new ShortcutRow(context, static_cast<ShortcutAction>(i));
        layout->addWidget(row);
        // Holds the bare row, so it may run only while the page lives.
        context.redraws.push_back([row] { row->update(); });
    }
    return settingsPage({new DsSection(QStringLiteral("Keys"), rows,
                                       QStringLiteral("Click a shortcut and press the keys you want for it. "
                                                      "Backspace takes one away, Escape leaves it alone."))});
}

} // namespace vensara
