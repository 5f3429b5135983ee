/*
 * Holds the playback controls and the metronome's settings, and passes what the user does with
 * them to the page. A rebuild copies the page state into the controls and keeps the position and
 * length, from which the jump buttons work out their targets at the moment of a click. The metre
 * selector goes both ways: a rebuild may add a choice for an unusual metre, and picking a choice
 * is read back from its text. The widgets are made once; arranging them in one row or two replaces
 * only the layout, and the constructor makes the first one.
 */
#include "page_transport_bar.h"

#include "design_system.h"
#include "ds_form_fields.h"
#include "ds_form_icons.h"
#include "level_meters.h"
#include "outside_tap.h"
#include "page_buttons.h"
#include "page_icons.h"
#include "page_screen_actions.h"
#include "sequence.h"
#include "volume_knob.h"
#include "wrapping_row.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <initializer_list>

namespace vensara {

namespace {

constexpr int kButtonSize = 34;
constexpr int kButtonIconSize = 18;
constexpr int kPlaySize = 46;
constexpr int kMetreWidth = 92;
constexpr QMargins kBarPadding{12, 8, 12, 8};
constexpr int kRowSpacing = 10;
constexpr int kGroupSpacing = 8;

// Play stands in the centre of one row only when the wider side, right of it, fits in its half.
constexpr int kRightGroupWidth = 5 * kButtonSize + DsLcd::kWidth + LevelMeters::kWidth + 6 * kGroupSpacing;
// The right group has five buttons (5 × 34 = 170) and seven widgets with six gaps (6 × 8 = 48), so
// 218 plus the display and the meters. With padding 12, spacing 10 and half of Play, 23, that must
// stay within 600, half of 1200, which leaves the display and meters 337 together. A widget added
// on that side must be added to the sum too.
static_assert(kBarPadding.left() + kRightGroupWidth + kRowSpacing + kPlaySize / 2 <=
              PageTransportBar::kOneRowWidth / 2);

DsIconButton* transportButton(const QIcon& icon, std::function<void()> action, const QString& tooltip) {
    return new DsIconButton(icon, std::move(action),
                            {.size = kButtonSize, .iconSize = kButtonIconSize, .tooltip = tooltip});
}

} // namespace

// Every entry must read as two numbers round a slash, since choosing one splits its text and
// showing one compares it. The constructor selects index 2, so 4/4 has to stay third or that index
// must change with it.
QStringList PageTransportBar::metreChoices() {
    return {QStringLiteral("2/4"), QStringLiteral("3/4"), QStringLiteral("4/4"), QStringLiteral("5/4"),
            QStringLiteral("6/8"), QStringLiteral("7/8"), QStringLiteral("9/8"), QStringLiteral("12/8")};
}

PageTransportBar::PageTransportBar(PageScreenActions& actions, LevelMeterSource& levels, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_playIcon(dsIcon(DsIconShape::play))
    , m_pauseIcon(pageIcon(DsBarIcon::pause))
    , m_metronome(transportButton(
          pageIcon(PageIcon::metronome), [this] { m_actions.toggleMetronome(); },
          QStringLiteral("Enable metronome")))
    , m_pulse(new QGraphicsOpacityEffect(m_metronome))
    , m_bpm(new DsTextField(QStringLiteral("120"),
                            {.label = QStringLiteral("BPM"), .selectAll = false, .numeric = true}))
    , m_metre(new DsDropDown(QString(), metreChoices(), 2, [this](int index) { chooseMetre(index); }))
    , m_volume(new VolumeKnob(
          0.6, [this](double volume) { m_actions.changeClickVolume(volume); },
          [this] { m_actions.releaseClickVolume(); }, QStringLiteral("Metronome volume"), kKnobSize))
    , m_group(new QWidget)
    , m_toStart(transportButton(
          pageIcon(PageIcon::toStart), [this] { m_actions.jump(0); }, QStringLiteral("Go to start")))
    , m_back15(transportButton(
          pageIcon(PageIcon::back15), [this] { m_actions.jump(m_positionMs - 15000); },
          QStringLiteral("Back 15 seconds")))
    , m_play(new DsIconButton(m_playIcon, [this] { m_actions.play(); },
                              {.kind = DsButtonKind::accent,
                               .size = kPlaySize,
                               .round = true,
                               .iconSize = 22,
                               .tooltip = QStringLiteral("Play")}))
    , m_forward5(transportButton(
          pageIcon(PageIcon::forward5), [this] { m_actions.jump(m_positionMs + 5000); },
          QStringLiteral("Forward 5 seconds")))
    , m_toEnd(transportButton(
          pageIcon(PageIcon::toEnd), [this] { m_actions.jump(m_lengthMs); }, QStringLiteral("Go to end")))
    , m_stop(transportButton(
          dsIcon(DsIconShape::stop), [this] { m_actions.stop(); }, QStringLiteral("Stop")))
    , m_lcd(new DsLcd(QString::fromStdString(timecode(0)), QStringLiteral("120 BPM"), QStringLiteral("4/4")))
    , m_previous(transportButton(
          pageIcon(PageIcon::previousSong), [this] { m_actions.navigate(-1); },
          QStringLiteral("Previous song")))
    , m_next(transportButton(
          pageIcon(PageIcon::nextSong), [this] { m_actions.navigate(1); }, QStringLiteral("Next song")))
    , m_levels(new LevelMeters(levels)) {
    m_metronome->setGraphicsEffect(m_pulse);
    m_pulse->setOpacity(1);
    m_bpm->setObjectName(QStringLiteral("bpmField"));
    m_bpm->setFixedWidth(kBpmWidth);
    // The line edit emits textEdited only for the user's own typing, not for text set by the
    // program, so a rebuild that fills the field is not reported back as an edit.
    connect(m_bpm->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { m_actions.editBpm(text.toStdString()); });
    connect(m_bpm, &DsTextField::submitted, this, [this] { m_actions.submitBpm(); });
    new OutsideTap(m_bpm->lineEdit(), [this] { m_actions.submitBpm(); });
    m_metre->setObjectName(QStringLiteral("metreSelector"));
    m_metre->setFixedWidth(kMetreWidth);
    // Choosing a metre leaves the keyboard where it was, so that Space goes on playing.
    m_metre->comboBox()->setFocusPolicy(Qt::NoFocus);

    auto* groupRow = new WrappingRow(Qt::AlignLeft, 10, 6, m_group);
    for (QWidget* control : std::initializer_list<QWidget*>{m_metronome, m_bpm, m_metre, m_volume}) {
        groupRow->addWidget(control);
    }
    // The well wraps the group, and arrange later finds it again as the group's parent widget, so
    // the group must stay directly inside it.
    auto* well = new DsWell(m_group, QMargins(10, 6, 10, 6), 8,
                            {{0.0, QColor(0xFF14171B)}, {1.0, QColor(0xFF1A1D22)}});
    well->setParent(this);
    for (QWidget* child : std::initializer_list<QWidget*>{m_toStart, m_back15, m_play, m_forward5, m_toEnd,
                                                          m_stop, m_lcd, m_previous, m_next, m_levels}) {
        child->setParent(this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    arrange(true);
}

void PageTransportBar::rebuild(const PageScreenState& state) {
    const PageFields& fields = state.fields;
    // The jump buttons read these when clicked, so they work from the last rebuild. At 10000 ms,
    // back 15 seconds asks for -5000; the bar leaves it to the page to bring that into the song.
    m_positionMs = fields.positionMs;
    m_lengthMs = fields.lengthMs;

    showAccent(*m_metronome, fields.metronome, fields.metronome);
    showTooltip(*m_metronome,
                fields.metronome ? QStringLiteral("Disable metronome") : QStringLiteral("Enable metronome"));
    if (m_pulse->opacity() != state.beatPulse) {
        m_pulse->setOpacity(state.beatPulse);
    }
    const QString bpmText = QString::fromStdString(fields.bpmField);
    // Setting the text of a line edit moves the cursor to the end and drops the selection.
    // Skipping equal text keeps both in place when the user's own typing comes back through a
    // rebuild.
    if (m_bpm->text() != bpmText) {
        m_bpm->setText(bpmText);
    }
    showMetre(fields.beatsPerBar, fields.beatUnit);
    m_volume->setValue(fields.metronomeVolume);

    showEnabled(*m_play, !fields.recordBusy, [this] { m_actions.play(); });
    m_play->setIcon(state.playing ? m_pauseIcon : m_playIcon);
    showTooltip(*m_play, state.playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // The display takes the tempo from the page's number, not from the field's text, so the two
    // can differ while a tempo is being typed.
    m_lcd->setTexts(QString::fromStdString(timecode(fields.positionMs)),
                    QStringLiteral("%1 BPM").arg(fields.bpm),
                    QStringLiteral("%1/%2").arg(fields.beatsPerBar).arg(fields.beatUnit));
    showEnabled(*m_previous, state.hasPrevious, [this] { m_actions.navigate(-1); });
    showEnabled(*m_next, state.hasNext, [this] { m_actions.navigate(1); });
}

// Selects the song's metre, adding it as an extra last item when the fixed choices lack it. With
// eight choices, a song in 7/4 gets a ninth item at index 8.
void PageTransportBar::showMetre(int beatsPerBar, int beatUnit) {
    const QString metre = QStringLiteral("%1/%2").arg(beatsPerBar).arg(beatUnit);
    QComboBox* combo = m_metre->comboBox();
    const QStringList choices = metreChoices();
    // The extra choice is there exactly while it is the one shown.
    if (combo->currentText() == metre &&
        (combo->count() == choices.size() || combo->currentIndex() == choices.size())) {
        // The text alone is not enough to stop here: if the user goes from an extra 7/4 to 3/4,
        // the text already matches, but there are nine items and the current index is 1, so the
        // code goes on and drops the stale 7/4.
        return;
    }
    // Removing items and setting the index would make the combo box announce a new selection,
    // although a metre is only being shown here, not chosen.
    const QSignalBlocker quiet(combo);
    // Old extras go before the search, so at most one is ever present and a new one always lands
    // right after the fixed choices.
    while (combo->count() > choices.size()) {
        combo->removeItem(combo->count() - 1);
    }
    int index = static_cast<int>(choices.indexOf(metre));
    if (index < 0) {
        combo->addItem(metre);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

// Reads the numbers from the item's text instead of looking the index up in the fixed choices, so
// the extra item works as well: "7/4" at index 8 gives 7 and 4. An index without an item yields an
// empty text, which splits into one part and is ignored.
void PageTransportBar::chooseMetre(int index) {
    const QStringList parts = m_metre->comboBox()->itemText(index).split(QLatin1Char('/'));
    if (parts.size() == 2) {
        m_actions.chooseMetre(parts[0].toInt(), parts[1].toInt());
    }
}

void PageTransportBar::arrange(bool oneRow) {
    // The row flag starts out false, so it cannot tell "two rows" from "not arranged yet"; the
    // second flag makes sure the first call builds a layout.
    if (m_arranged && oneRow == m_oneRow) {
        return;
    }
    m_arranged = true;
    m_oneRow = oneRow;
    QWidget* well = m_group->parentWidget();
    // The widgets stay children of the bar; only the layout that places them is made anew.
    delete layout();
    if (oneRow) {
        // Created only after the old layout is deleted, because a Qt widget accepts a new layout
        // only when it has none.
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kBarPadding);
        row->setSpacing(kRowSpacing);
        auto* left = new QHBoxLayout;
        left->setSpacing(kGroupSpacing);
        for (QWidget* child : std::initializer_list<QWidget*>{well, m_toStart, m_back15}) {
            left->addWidget(child, 0, Qt::AlignVCenter);
        }
        left->addStretch(1);
        // Equal stretch on both sides centres Play. At a width of 1200, taking off padding 24,
        // spacing 20 and Play's 46 leaves 1110, so 555 a side; Play then starts at 12 + 555 + 10 =
        // 577 and its middle is at 600.
        row->addLayout(left, 1);
        row->addWidget(m_play, 0, Qt::AlignVCenter);
        auto* right = new QHBoxLayout;
        right->setSpacing(kGroupSpacing);
        right->addStretch(1);
        for (QWidget* child : std::initializer_list<QWidget*>{m_forward5, m_toEnd, m_stop, m_lcd, m_previous,
                                                              m_next, m_levels}) {
            right->addWidget(child, 0, Qt::AlignVCenter);
        }
        row->addLayout(right, 1);
        return;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kBarPadding);
    column->setSpacing(6);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(well, 0, Qt::AlignVCenter);
    first->addStretch(1);
    for (QWidget* child : std::initializer_list<QWidget*>{m_previous, m_next, m_levels}) {
        first->addWidget(child, 0, Qt::AlignVCenter);
    }
    column->addLayout(first);
    // The transport row wraps when the bar gets too narrow for it, which a plain horizontal layout
    // would not do. The display moves down here with the buttons, while the song steps and the
    // meters stay in the row above.
    auto* second = new WrappingRow(Qt::AlignHCenter, 8, 6);
    for (QWidget* child :
         std::initializer_list<QWidget*>{m_toStart, m_back15, m_play, m_forward5, m_toEnd, m_stop, m_lcd}) {
        second->addWidget(child);
    }
    column->addLayout(second);
}

void PageTransportBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor(0xFF23272D));
    fill.setColorAt(1, QColor(0xFF1A1D21));
    painter.fillRect(rect(), fill);
    // The two edge lines go on after the gradient: a dark one at the very top, then a faint white
    // one just below it, which lets the gradient show through.
    painter.fillRect(QRect(0, 0, width(), 1), QColor(0xFF07080A));
    painter.fillRect(QRect(0, 1, width(), 1), dsWithOpacity(0xFFFFFFFF, 0.05));
}

} // namespace vensara
