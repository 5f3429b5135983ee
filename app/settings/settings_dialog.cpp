/*
 * Builds the settings dialog and keeps what it shows in step with one session of settings. The
 * pages share a context: a control writes to the session and then calls the context's hook, which
 * leads to redraw(), and that runs the refresh functions the pages have registered and shows or
 * hides the storage failure. Opening makes the body, fits it to the window, puts it in a frame and
 * then installs it as an event filter on the whole application. Through that filter it follows
 * window resizes and takes keys ahead of other widgets while a shortcut is being captured.
 */
#include "settings_dialog.h"

#include "design_theme.h"
#include "ds_button.h"
#include "ds_dialog.h"
#include "ds_paint.h"
#include "key_translation.h"
#include "library_store.h"
#include "settings_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace vensara {

namespace {

constexpr double kShare = 0.65;
constexpr int kFrameBorder = 1;
constexpr int kBodyMargin = 16;

struct PageEntry {
    const char* title;
    SettingsIcon icon;
};

// The position is the page number: entry i shows page i of the stack, so this order and the order
// in which the constructor adds the pages must agree. An entry left out would still compile, as an
// empty one with a null title.
constexpr std::array<PageEntry, SettingsDialog::kPageCount> kEntries{{
    {"General", SettingsIcon::sliders},
    {"User Interface", SettingsIcon::palette},
    {"Audio/MIDI", SettingsIcon::connectors},
    {"Routing", SettingsIcon::forkingRoute},
    {"Accessibility", SettingsIcon::accessibility},
    {"Live mode", SettingsIcon::slideShow},
    {"Shortcuts", SettingsIcon::keyboard},
}};

// One entry of the navigation column: its icon and its title in upper case, highlighted while its page shows.
class NavEntry : public QWidget {
public:
    NavEntry(const PageEntry& entry, std::function<void()> onTap)
        : m_title(QString::fromUtf8(entry.title).toUpper())
        , m_icon(settingsIcon(entry.icon))
        , m_onTap(std::move(onTap)) {
        // The object name keeps the title as written above; only the painted text is in upper
        // case.
        setObjectName(QString::fromUtf8(entry.title));
        setFixedHeight(36);
        setCursor(Qt::PointingHandCursor);
    }

    void setCurrent(bool current) {
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (m_current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(dsWithOpacity(ds::kPrimary, 0.14));
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        const QColor colour(m_current ? ds::kPrimary : ds::kSmallText);
        const double middle = height() / 2.0;
        painter.drawPixmap(QPointF(10, middle - ds::kIconSize / 2.0),
                           dsTintedIcon(m_icon, ds::kIconSize, colour, devicePixelRatioF()));
        painter.setFont(dsFont(11, 700, 0.8));
        painter.setPen(colour);
        // The text starts 10 px after the icon and ends 4 px before the right edge.
        painter.drawText(QRectF(10 + ds::kIconSize + 10, 0, width() - ds::kIconSize - 24, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Letting go outside the entry cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    QString m_title;
    QIcon m_icon;
    std::function<void()> m_onTap;
    bool m_current = false;
};

// Without a library the writer is an empty function. Otherwise each batch of changes goes into a
// single transaction; the library is held by pointer and must outlive the writer.
SettingsWriter writerOf(LibraryStore* library) {
    if (library == nullptr) {
        return {};
    }
    return [library](const SettingsWrites& writes) {
        library->transaction([&] {
            for (const auto& [key, text] : writes) {
                library->setSetting(key, text);
            }
        });
    };
}

} // namespace

SettingsDialog* SettingsDialog::open(QWidget* over, LibraryStore* library, const AudioEngine& engine,
                                     QWidget* outputsPage, std::function<void()> onChanged,
                                     std::function<void()> onClosed) {
    auto* body = new SettingsDialog(SettingsFields::read(settingsOf(library)), writerOf(library), engine,
                                    outputsPage, std::move(onChanged));
    QWidget* window = over->window();
    // Sized here for the first time, before the frame takes the body in; later sizes come from
    // eventFilter().
    body->fitTo(*window);
    // The button is made before the frame exists, so it looks m_frame up when tapped. The guarded
    // pointer reads as null once the frame has been deleted.
    auto* done = new DsButton(QStringLiteral("DONE"),
                              [body] {
                                  if (body->m_frame != nullptr) {
                                      body->m_frame->finish(true);
                                  }
                              },
                              {.kind = DsButtonKind::accent});
    body->m_frame =
        DsDialog::open(over, {.title = QStringLiteral("Settings"), .body = body, .actions = {done}},
                       [onClosed = std::move(onClosed)](const std::any&) {
                           if (onClosed) {
                               onClosed();
                           }
                       });
    // Sees the window's resizes and, first of all, every key press inside the dialog.
    qApp->installEventFilter(body);
    // The dialog itself takes the focus, not a field. The focus watch leaves a capture running
    // while the dialog holds the focus.
    body->setFocus(Qt::PopupFocusReason);
    return body;
}

// m_context is built from m_session, so the session has to stay declared before it: members are
// initialised in order of declaration.
SettingsDialog::SettingsDialog(SettingsFields fields, SettingsWriter write, const AudioEngine& engine,
                               QWidget* outputsPage, std::function<void()> onChanged)
    : m_session(std::move(fields), std::move(write), std::move(onChanged))
    , m_context{m_session, engine, [this] { redraw(); }, {}} {
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* navigation = new QWidget;
    // An ignored width hint lets the stretch factors 3 and 7 alone divide the row, whatever the
    // pages would like. A body 912 px wide has 900 left after the spacing: 270 for the navigation
    // and 630 for the page.
    navigation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* entries = new QVBoxLayout(navigation);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(2);
    for (int i = 0; i < kPageCount; ++i) {
        auto* entry = new NavEntry(kEntries[static_cast<std::size_t>(i)], [this, i] { showPage(i); });
        entries->addWidget(entry);
        m_entries << entry;
    }
    entries->addStretch(1);
    row->addWidget(navigation, 3);

    m_pages = new QStackedWidget;
    m_pages->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Same order as kEntries. The list is evaluated from left to right, so the pages also register
    // their redraws in this order.
    for (QWidget* page : {generalPage(m_context), userInterfacePage(m_context), audioMidiPage(outputsPage),
                          routingPage(m_context), accessibilityPage(m_context), liveModePage(m_context),
                          shortcutsPage(m_context)}) {
        m_pages->addWidget(page);
    }
    row->addWidget(m_pages, 7);
    column->addLayout(row, 1);

    m_failure = dsLabel(QString(), dsBodyFont(), ds::kError);
    m_failure->setWordWrap(true);
    m_failure->hide();
    column->addWidget(m_failure);
    // Comes after the entries, the stack and the failure label, because showPage() and the
    // redraw() it calls use all three.
    showPage(0);
    // A field that takes the focus takes the keys too: typing there must not set a shortcut.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The focus going to the dialog itself, to nothing or to a widget outside leaves the
        // capture running; only a widget within the dialog ends it.
        if (m_session.capturing() && now != nullptr && now != this && isAncestorOf(now)) {
            m_session.endCapture();
            redraw();
        }
    });
}

SettingsDialog::~SettingsDialog() {
    // The focus moves while the widgets go, after this part of the dialog has gone.
    disconnect(m_focusWatch);
}

// A running capture ends only when the page really changes; tapping the current entry keeps it.
// m_page is set before redraw(), which highlights the entry by it.
void SettingsDialog::showPage(int index) {
    if (index != m_page) {
        m_session.endCapture();
    }
    m_page = index;
    m_pages->setCurrentIndex(index);
    redraw();
}

void SettingsDialog::redraw() {
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        // The cast holds because the constructor puts nothing but NavEntry objects into m_entries.
        static_cast<NavEntry*>(m_entries[i])->setCurrent(i == m_page);
    }
    // A page's redraw must not register another one, since growing the list during this walk could
    // invalidate the loop.
    for (const std::function<void()>& redrawPage : m_context.redraws) {
        redrawPage();
    }
    const std::optional<std::string>& failure = m_session.failure();
    m_failure->setText(QString::fromStdString(failure.value_or(std::string())));
    m_failure->setVisible(failure.has_value());
}

// For a window of 1000 by 800 the frame is 650 wide, less 2 * (16 + 1) = 34 for margins and
// borders, so the body is 616 by 520. The lower limit of 0 keeps a tiny window from giving a
// negative width.
void SettingsDialog::fitTo(const QWidget& window) {
    const int frameWidth = static_cast<int>(std::lround(window.width() * kShare));
    setFixedSize(std::max(0, frameWidth - 2 * (kBodyMargin + kFrameBorder)),
                 static_cast<int>(std::lround(window.height() * kShare)));
}

// Gives false for a key that has no translation, for any phase but the press, and for a key the
// session declines. Only a key that was taken causes a redraw.
bool SettingsDialog::captureShortcut(const QKeyEvent& event) {
    const std::optional<LogicalKeyEvent> key = logicalKeyEvent(event);
    if (!key || key->phase != KeyPhase::press || !m_session.capture(key->down)) {
        return false;
    }
    redraw();
    return true;
}

// The filter sees the events of every object in the application, including ones that are not
// widgets, which the cast turns into null. The frame is compared separately because isAncestorOf()
// does not count a widget as its own ancestor.
bool SettingsDialog::isInside(QObject* watched) const {
    const auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && m_frame != nullptr && m_frame->isOpen() &&
           (widget == m_frame || m_frame->isAncestorOf(widget));
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == window()) {
        fitTo(*window());
    } else if (m_session.capturing() && isInside(watched)) {
        // While capturing, keys belong to the capture before a shortcut, the dialog's Escape or the focus
        // chain's Tab can act on them.
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting the override makes Qt deliver the key as an ordinary press instead of
            // firing a shortcut; that press then arrives at the branch below.
            event->accept();
            return true;
        }
        // A press the capture declines falls through and reaches the widget it was meant for.
        if (event->type() == QEvent::KeyPress && captureShortcut(static_cast<QKeyEvent&>(*event))) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vensara
