/*
 * Builds settings pages from a few layout helpers and ties their controls to the session. A
 * control takes its first value from the session; when the user changes it, its callback writes to
 * the session and then calls context.changed(), which lets the dialog redraw from what was just
 * written. State that depends on another setting is refreshed by a function added to
 * context.redraws. The callbacks hold the context by reference, so it has to outlive the use of
 * the controls.
 */
#include "settings_pages.h"

#include "design_theme.h"
#include "ds_containers.h"
#include "ds_form_fields.h"
#include "settings_icons.h"
#include "settings_session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace vensara {

namespace {

// Also the order of the choices in the drop-down, where they follow "No count in": entry i here is
// choice i + 1 there.
constexpr std::array<CountIn, 3> kCountIns{CountIn::four, CountIn::eight, CountIn::twoThenFour};

DsSwitchTile* checkRow(SettingsPageContext& context, SettingsFlag flag, const QString& title,
                       const QString& subtitle, SettingsIcon icon) {
    return new DsSwitchTile(title, subtitle, settingsIcon(icon), context.session.flag(flag),
                            [&context, flag](bool on) {
                                // Write first, then announce: the redraw that changed() sets off
                                // reads the session.
                                context.session.setFlag(flag, on);
                                context.changed();
                            });
}

QWidget* column(const QList<QWidget*>& elements, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* element : elements) {
        // Adding an element to the layout makes it a child of the holder, which deletes it along
        // with itself.
        layout->addWidget(element);
    }
    return holder;
}

} // namespace

QWidget* settingsPage(const QList<QWidget*>& sections, int spacing) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the holder follow the viewport's width. With the horizontal bar switched off, contents
    // of a fixed wider size could not be scrolled to, which is why the routing matrix brings its
    // own scroll area.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget* holder = column(sections, spacing);
    // The stretch takes up spare height, so short pages keep their sections at the top. The cast
    // holds because column() installs a QVBoxLayout.
    static_cast<QVBoxLayout*>(holder->layout())->addStretch(1);
    scroll->setWidget(holder);
    // The scroll area fills what it holds with the window's colour; the page shows the dialog instead.
    holder->setAutoFillBackground(false);
    return scroll;
}

// The element and the empty stretch weigh the same, so in a row of 600 px the element gets 300.
// Its width hint is ignored so that a wide one does not upset the halves, while its vertical
// policy stays as it was.
QWidget* leftHalf(QWidget* element) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    element->setSizePolicy(QSizePolicy::Ignored, element->sizePolicy().verticalPolicy());
    layout->addWidget(element, 1);
    layout->addStretch(1);
    return row;
}

QWidget* centredNote(const QString& text) {
    QLabel* note = dsLabel(text, dsBodyFont(), ds::kBodyText);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    return note;
}

// fromRgbF() takes each part as a fraction of 1, so 0.5 is about half intensity; the colour is
// opaque because no alpha is passed.
QColor shownColour(const Colour& colour) {
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue));
}

// Index 0 stands for markers in three places that have to agree: the order of the labels, the
// initial choice and the callback.
QWidget* generalPage(SettingsPageContext& context) {
    auto* jumpTarget = new DsDropDown(
        QStringLiteral("Jump between"),
        {QString::fromUtf8(label(JumpTarget::markers)), QString::fromUtf8(label(JumpTarget::sections))},
        context.session.fields().jumpTarget == JumpTarget::markers ? 0 : 1, [&context](int index) {
            context.session.setJumpTarget(index == 0 ? JumpTarget::markers : JumpTarget::sections);
            context.changed();
        });
    jumpTarget->setObjectName(QStringLiteral("jump-target"));
    return settingsPage(
        {new DsSection(QStringLiteral("Navigation"), leftHalf(jumpTarget),
                       QStringLiteral("What the number keys and the left and right arrows move "
                                      "to. Whichever is chosen is the one that wears the "
                                      "numbers."))});
}

// Without an outputs page there is only a note; otherwise the given widget becomes part of the
// page and is owned by it from then on.
QWidget* audioMidiPage(QWidget* outputsPage) {
    if (outputsPage == nullptr) {
        return centredNote(
            QStringLiteral("Open a song to choose the audio and MIDI devices it plays through."));
    }
    return settingsPage({outputsPage});
}

QWidget* accessibilityPage(SettingsPageContext& context) {
    QWidget* rows = column(
        {checkRow(context, SettingsFlag::invertZoomWheel, QStringLiteral("Invert mouse wheel zoom"),
                  QStringLiteral("Scroll down to zoom in on the timeline instead of out."),
                  SettingsIcon::zoomWheel),
         checkRow(context, SettingsFlag::followPlayhead, QStringLiteral("Follow the playhead"),
                  QStringLiteral("Scroll the timeline during playback so the current point stays centred."),
                  SettingsIcon::followHead),
         checkRow(
             context, SettingsFlag::snapToGrid, QStringLiteral("Snap to the grid"),
             QStringLiteral("Dragged blocks land on the nearest line: the beats when the tempo grid is on, "
                            "tempo changes included."),
             SettingsIcon::grid)},
        8);
    return settingsPage(
        {new DsSection(QStringLiteral("Working the timeline"), rows,
                       QStringLiteral("Ways of making the timeline answer to the hand rather than "
                                      "the other way round. Each of these is also a key \u2014 see "
                                      "Shortcuts."))});
}

QWidget* liveModePage(SettingsPageContext& context) {
    // Used only while the page is being built. The callbacks ask the context again, so they see
    // the current fields.
    const SettingsFields& fields = context.session.fields();
    QStringList styles{QStringLiteral("No count in")};
    for (const CountIn style : kCountIns) {
        styles << QString::fromUtf8(label(style));
    }
    // An unset style matches no entry, so the search gives end() and the drop-down shows choice 0.
    // CountIn::eight is found at position 1 and shown as choice 2.
    const auto shown = std::find(kCountIns.begin(), kCountIns.end(), fields.countInStyle);
    auto* countIn = new DsDropDown(
        QStringLiteral("Before the song"), styles,
        shown == kCountIns.end() ? 0 : static_cast<int>(shown - kCountIns.begin()) + 1,
        [&context](int index) {
            // The reverse of the lookup above: choice 0 clears the style, and choice 2 stores
            // kCountIns[1], which is CountIn::eight.
            context.session.setCountIn(
                index == 0 ? std::nullopt : std::optional(kCountIns[static_cast<std::size_t>(index - 1)]));
            context.changed();
        });
    countIn->setObjectName(QStringLiteral("count-in"));
    DsSwitchTile* everywhere = checkRow(
        context, SettingsFlag::countInEverywhere, QStringLiteral("Count in everywhere, not only live"),
        QStringLiteral("The same beats before playback in the editor, which is what a take wants."),
        SettingsIcon::followHead);
    // Without a count-in style there is nothing to play everywhere, so the tile is switched off.
    // It runs once now for the first display and then at each redraw, so picking "No count in"
    // takes effect on the tile at once.
    const auto enableEverywhere = [&context, everywhere] {
        everywhere->setEnabled(context.session.fields().countInStyle.has_value());
    };
    enableEverywhere();
    context.redraws.push_back(enableEverywhere);

    // The stored key goes in through the constructor, before textChanged is connected below, so
    // filling the field does not count as an edit.
    auto* key = new DsTextField(
        QString::fromStdString(fields.ablyKey),
        {.label = QStringLiteral("Ably API key"), .hint = QStringLiteral("appId.keyId:secret")});
    key->setObjectName(QStringLiteral("ably-key"));
    // Affects only what is displayed; the signal below still carries the characters as typed.
    key->lineEdit()->setEchoMode(QLineEdit::Password);
    // Each edit of the text is passed on straight away, with no confirming step. The field is also
    // the connection's context object, so the connection ends with it.
    QObject::connect(key, &DsTextField::textChanged, key, [&context](const QString& text) {
        context.session.setAblyKey(text.toStdString());
        context.changed();
    });
    QWidget* internet =
        column({leftHalf(key),
                dsFormNote(QStringLiteral("From the Ably dashboard, under API keys. The same key goes into "
                                          "the companion app, on the screen where the code is typed \u2014 a "
                                          "phone on a different key cannot hear this machine."))},
               8);

    return settingsPage(
        {new DsSection(
             QStringLiteral("Count in"), column({leftHalf(countIn), everywhere}, 12),
             QStringLiteral("Click before the song starts on the live screen, at the tempo it is about to "
                            "run at.")),
         new DsSection(
             QStringLiteral("Over the internet"), internet,
             QStringLiteral("A session on this Wi-Fi network needs nothing set up here. One that has to "
                            "reach a phone somewhere else goes through Ably, and that needs an account "
                            "\u2014 no key is shipped with the application, because a key inside an "
                            "application is a key everybody who has the application can publish with."))});
}

} // namespace vensara
