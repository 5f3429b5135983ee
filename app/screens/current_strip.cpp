/*
 * Shows the loaded song in a bar and passes taps and button presses on to LibraryViewActions. The
 * strip keeps no playing state of its own: rebuild() sets the lamp, name, icon, tooltip and
 * enabled buttons from the state it is given, so a press shows its effect only at the next
 * rebuild().
 */
#include "current_strip.h"

#include "design_system.h"
#include "ds_form_icons.h"
#include "elided_text.h"
#include "library_icons.h"
#include "library_view_actions.h"
#include "tap_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace vensara {

namespace {

constexpr int kPlaySize = 36;

// A button without an action is a disabled one, so enabling means giving it the action. While the
// state stays the same the button keeps the action it first got, so an action passed here must not
// capture anything that changes between rebuilds; those below capture only this.
void showEnabled(DsButton& button, bool enabled, const std::function<void()>& action) {
    if (button.isButtonEnabled() != enabled) {
        button.setOnPressed(enabled ? action : nullptr);
    }
}

} // namespace

// The name and the caption, tapped as one.
class CurrentStrip::SongArea : public TapArea {
public:
    explicit SongArea(std::function<void()> onTapped)
        : TapArea(std::move(onTapped)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
};

// Play and Stop start without an action and stay disabled until a rebuild() finds that the page
// exists. Both icons are kept as members, so that rebuild() can swap them without making them
// again.
CurrentStrip::CurrentStrip(LibraryViewActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_lamp(new DsLed(QColor(kIdleLamp), false, 8))
    , m_songArea(new SongArea([this] { m_actions.showPage(); }))
    , m_name(new ElidedLabel(dsFont(13, 600), QColor(ds::kTitleText)))
    , m_caption(dsLabel(QStringLiteral("CURRENT TIMELINE"), dsSmallLabelFont(), ds::kSmallText))
    , m_play(new DsIconButton(dsIcon(DsIconShape::play), nullptr,
                              {.kind = DsButtonKind::accent,
                               .size = kPlaySize,
                               .round = true,
                               .iconSize = 16,
                               .tooltip = QStringLiteral("Play")}))
    , m_stop(new DsIconButton(dsIcon(DsIconShape::stop), nullptr, {.tooltip = QStringLiteral("Stop")}))
    , m_return(new DsIconButton(libraryIcon(LibraryIcon::openInFull), [this] { m_actions.showPage(); },
                                {.tooltip = QStringLiteral("Return to timeline")}))
    , m_playIcon(dsIcon(DsIconShape::play))
    , m_pauseIcon(libraryIcon(DsBarIcon::pause)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_name->setObjectName(QStringLiteral("currentSongName"));
    // The labels let the mouse through, so that a press on either reaches the song area beneath
    // them.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* texts = new QVBoxLayout(m_songArea);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_caption);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(10);
    row->addWidget(m_lamp, 0, Qt::AlignVCenter);
    row->addSpacing(2);
    row->addWidget(m_songArea, 1);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    row->addWidget(m_return, 0, Qt::AlignVCenter);
}

// Defined here because SongArea is only declared in the header, and turning its pointer into a
// QWidget* needs the whole class.
QWidget* CurrentStrip::songArea() const {
    return m_songArea;
}

// Without the page's state there is nothing to play or stop, so those two are disabled.
void CurrentStrip::rebuild(const LibraryStripState& state) {
    m_lamp->setColour(QColor(state.playing ? kPlayingLamp : kIdleLamp));
    m_lamp->setLit(state.playing);
    m_name->setText(QString::fromStdString(state.songName));
    // The button calls play() in both states; only the icon and the tooltip tell Pause from Play.
    m_play->setIcon(state.playing ? m_pauseIcon : m_playIcon);
    showTooltip(*m_play, state.playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    showEnabled(*m_play, state.pageExists, [this] { m_actions.play(); });
    showEnabled(*m_stop, state.pageExists, [this] { m_actions.stop(); });
}

void CurrentStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintDsHeaderBar(painter, QRectF(rect()));
    // Drawn after the bar, which would otherwise cover this dark line along the top edge.
    painter.fillRect(QRectF(0, 0, width(), 1), QColor(0xFF07080A));
}

} // namespace vensara
