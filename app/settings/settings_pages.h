// The seven pages of the settings dialog. Each is a scrolling column of titled sections whose controls change
// the session and then have the dialog redraw.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace vensara {

class AudioEngine;
class SettingsSession;
struct Colour;

// What the pages' controls work on.
struct SettingsPageContext {
    SettingsSession& session;
    const AudioEngine& engine;
    // Called by every control once it has changed the session: each page shows the fields again.
    std::function<void()> changed;
    // How each page shows the fields again; `changed` runs them all.
    std::vector<std::function<void()>> redraws;
};

// The pages in the navigation's order.
QWidget* generalPage(SettingsPageContext& context);
QWidget* userInterfacePage(SettingsPageContext& context);
// The open page's device settings, or the note that no song is open.
QWidget* audioMidiPage(QWidget* outputsPage);
QWidget* routingPage(SettingsPageContext& context);
QWidget* accessibilityPage(SettingsPageContext& context);
QWidget* liveModePage(SettingsPageContext& context);
QWidget* shortcutsPage(SettingsPageContext& context);

// A page of sections, one under the other with `spacing` between them, scrolling when it is too high.
QWidget* settingsPage(const QList<QWidget*>& sections, int spacing = 20);
// The element in the left half of a row, the right half left empty.
QWidget* leftHalf(QWidget* element);
// A note in the page's text colour, centred in the page.
QWidget* centredNote(const QString& text);
// A lane colour as the screen draws it.
QColor shownColour(const Colour& colour);

} // namespace vensara
