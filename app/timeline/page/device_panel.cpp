/*
 * Builds the audio and MIDI device fields from a snapshot of the device state and replaces them
 * when that snapshot changes. Signals from the engine and the page's devices end in changed(),
 * which queues one rebuild() for the event loop. rebuild() compares shownNow() with m_shown and,
 * if they differ, deletes the old sections and has audioRow() and midiRow() make new ones from
 * m_shown. A choice or a refresh goes out to PageDevices or the engine, and the fields are built
 * again only when a signal brings a different snapshot.
 */
#include "device_panel.h"

#include "ds_button.h"
#include "ds_containers.h"
#include "ds_form_fields.h"
#include "ds_form_icons.h"
#include "page_devices.h"
#include "unawaited.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vensara {

namespace {

constexpr int kMargin = 16;
constexpr int kSectionGap = 26;
constexpr int kFieldGap = 12;
constexpr int kRefreshSize = 36;
constexpr int kRefreshIconSize = 20;
// The fewest characters a field keeps before it cuts its text, so that long device names never widen it.
constexpr int kFieldMinimumCharacters = 8;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// One choice of a field: what it shows and the id it carries.
struct Choice {
    QString text;
    std::string id;
};

// Selects the entry whose id equals `value`. With no value, or with an id that is not among the
// choices, the index is -1. With the ids "default", "a" and "b" and the value "b" it is 2.
DsDropDown* deviceField(const QString& label, DsIconShape icon, const std::vector<Choice>& choices,
                        const std::optional<std::string>& value,
                        std::function<void(const std::string&)> chosen) {
    QStringList texts;
    std::vector<std::string> ids;
    for (const Choice& choice : choices) {
        texts << choice.text;
        ids.push_back(choice.id);
    }
    // The empty string only gives the search something to compare; the test of `value` below keeps
    // a missing value from selecting an entry.
    const auto current = std::ranges::find(ids, value.value_or(std::string()));
    const int index = value && current != ids.end() ? static_cast<int>(current - ids.begin()) : -1;
    // The ids are captured by copy because the local vector is gone by the time the user chooses.
    // Position i is turned back into an id here, which relies on texts and ids having been filled
    // in the same order.
    auto* field =
        new DsDropDown(label, texts, index, [ids, chosen = std::move(chosen)](int i) { chosen(ids[i]); });
    field->setLeadingIcon(dsIcon(icon));
    // The hint then follows the minimum length set below instead of the longest entry.
    field->comboBox()->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    field->comboBox()->setMinimumContentsLength(kFieldMinimumCharacters);
    return field;
}

// The default entry comes before the devices, so the list is never empty: two devices give three
// choices, and the first device has index 1.
std::vector<Choice> audioChoices(const std::vector<AudioDevice>& devices) {
    std::vector<Choice> choices{{QStringLiteral("System default"), "default"}};
    for (const AudioDevice& device : devices) {
        choices.push_back({qs(device.label), device.id});
    }
    return choices;
}

// Unlike the audio fields, a port field has no default entry, so its list may be empty or have
// nothing selected; the hint tells these two cases apart.
DsDropDown* portField(const QString& label, DsIconShape icon, const std::vector<MidiEndpointInfo>& ports,
                      const std::optional<std::string>& value,
                      std::function<void(const std::string&)> chosen) {
    std::vector<Choice> choices;
    for (const MidiEndpointInfo& port : ports) {
        choices.push_back({qs(port.name), port.id});
    }
    DsDropDown* field = deviceField(label, icon, choices, value, std::move(chosen));
    field->setHint(ports.empty() ? QStringLiteral("No devices") : QStringLiteral("Choose a device"));
    return field;
}

// Both fields have stretch 1 and share the width that the button and the gaps leave. The layout
// makes the three widgets children of the holder, which itself has no parent until the caller
// places it.
QWidget* row(DsDropDown* first, DsDropDown* second, DsIconButton* refresh) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(first, 1);
    layout->addSpacing(kFieldGap);
    layout->addWidget(second, 1);
    layout->addSpacing(kFieldGap);
    layout->addWidget(refresh, 0, Qt::AlignBottom);
    return holder;
}

// The rows pass nullptr for `onPressed` while a refresh must not start, so the button then has
// nothing to run.
DsIconButton* refreshButton(const QString& tooltip, std::function<void()> onPressed) {
    return new DsIconButton(dsIcon(DsIconShape::refresh), std::move(onPressed),
                            {.size = kRefreshSize, .iconSize = kRefreshIconSize, .tooltip = tooltip});
}

} // namespace

// The column has to exist before rebuild() fills it. m_shown is still empty at that point, so this
// first call does not return early.
DevicePanel::DevicePanel(PageDevices& devices, QWidget* parent)
    : QScrollArea(parent)
    , m_devices(devices) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_column->setSpacing(kSectionGap);
    setWidget(content);
    // On the background of the page that shows it; taking the widget turned its own background on.
    content->setAutoFillBackground(false);
    // The panel is the receiver of both connections, so Qt drops them when it is destroyed.
    connect(&m_devices.engine(), &AudioEngine::changed, this, &DevicePanel::changed);
    connect(&m_devices, &PageDevices::changed, this, &DevicePanel::changed);
    rebuild();
}

// Gathers values rather than references, so that the snapshot can be compared with a later one.
// Without routing the output list stays empty, which leaves the system default as the one choice;
// the audio fields are also disabled while a refresh runs.
DevicePanel::Shown DevicePanel::shownNow() const {
    const AudioEngine& engine = m_devices.engine();
    const std::optional<MidiEndpointInfo> chosen = m_devices.chosenOutput();
    return {
        .audioEnabled = engine.ready() && !engine.refreshing(),
        .audioInputs = engine.inputs(),
        .audioOutputs = engine.routingAvailable() ? engine.outputs() : std::vector<AudioDevice>{},
        .audioInputId = engine.inputId(),
        .audioOutputId = engine.outputId(),
        .midiInputs = m_devices.midiInputs(),
        .midiOutputs = m_devices.midiOutputs(),
        .midiInputId = m_devices.midiInputId(),
        .midiOutputId = chosen ? std::optional(chosen->id) : std::nullopt,
        .connecting = m_devices.connecting(),
    };
}

// The first signal sets m_rebuildDue and those that follow return, so a burst of signals costs one
// rebuild.
void DevicePanel::changed() {
    if (m_rebuildDue) {
        return;
    }
    m_rebuildDue = true;
    // With the panel as context object, the timer does not fire into a panel that has been
    // destroyed. The flag is cleared before rebuild(), so a signal raised while building queues
    // another pass.
    QTimer::singleShot(0, this, [this] {
        m_rebuildDue = false;
        rebuild();
    });
}

void DevicePanel::rebuild() {
    Shown shown = shownNow();
    if (shown == m_shown) {
        return;
    }
    // Stored before the sections are made, because audioRow() and midiRow() read m_shown.
    m_shown = std::move(shown);
    // takeAt() gives up the item but not its widget, so both are deleted. The stretch at the end
    // has no widget; its null pointer is harmless to delete.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<QWidget*> sections = {
        new DsSection(
            QStringLiteral("Audio"), audioRow(),
            QStringLiteral("What the machine listens with, and where everything plays unless the routing "
                           "table says otherwise.")),
        new DsSection(
            QStringLiteral("MIDI"), midiRow(),
            QStringLiteral("The ports this machine speaks to. Events on the timeline go out of the output; "
                           "nothing reads from the input yet.")),
    };
    for (QWidget* section : sections) {
        m_column->addWidget(section);
        // At once, not when the layout gets round to it: the panel may be on screen already.
        section->show();
    }
    // Takes up the spare height, so the sections stay together at the top.
    m_column->addStretch(1);
    // Laid out before the next frame, which would otherwise show the new sections spread over the old height.
    m_column->activate();
}

QWidget* DevicePanel::audioRow() {
    const Shown& shown = *m_shown;
    // The callbacks hold the page's devices, which outlive the panel, and nothing of the snapshot,
    // which the next rebuild replaces.
    PageDevices& devices = m_devices;
    DsDropDown* input =
        deviceField(QStringLiteral("Audio input"), DsIconShape::microphone, audioChoices(shown.audioInputs),
                    shown.audioInputId, [&devices](const std::string& id) { devices.chooseAudioInput(id); });
    DsDropDown* output = deviceField(
        QStringLiteral("Audio output"), DsIconShape::speaker, audioChoices(shown.audioOutputs),
        shown.audioOutputId, [&devices](const std::string& id) { unawaited(devices.chooseAudioOutput(id)); });
    input->setEnabled(shown.audioEnabled);
    output->setEnabled(shown.audioEnabled);
    AudioEngine& engine = devices.engine();
    DsIconButton* refresh = refreshButton(
        QStringLiteral("Refresh audio devices"),
        shown.audioEnabled ? std::function<void()>([&engine] { unawaited(engine.refreshAudioDevices()); })
                           : nullptr);
    return row(input, output, refresh);
}

QWidget* DevicePanel::midiRow() {
    const Shown& shown = *m_shown;
    PageDevices& devices = m_devices;
    DsDropDown* input =
        portField(QStringLiteral("MIDI input"), DsIconShape::pianoKeys, shown.midiInputs, shown.midiInputId,
                  [&devices](const std::string& id) { devices.chooseMidiInput(id); });
    DsDropDown* output =
        portField(QStringLiteral("MIDI output"), DsIconShape::cable, shown.midiOutputs, shown.midiOutputId,
                  [&devices](const std::string& id) { unawaited(devices.chooseDevice(id)); });
    // Only the output and the refresh button wait for a connection under way; the input can still
    // be chosen.
    output->setEnabled(!shown.connecting);
    DsIconButton* refresh = refreshButton(
        QStringLiteral("Refresh MIDI devices"),
        shown.connecting ? nullptr : std::function<void()>([&devices] { unawaited(devices.refresh()); }));
    return row(input, output, refresh);
}

} // namespace vensara
