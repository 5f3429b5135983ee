/*
 * Builds the event dialog and the MIDI message dialog it opens, each a set of widgets over a form
 * state that holds the typed texts and choices. Validators and change callbacks write to the
 * state, and saving reads the result from it, not from the widgets. A choice that changes which
 * fields are shown updates the state first and then calls rebuild, which makes the variable part
 * anew from it. A message saved in the nested dialog comes back through a callback into the event
 * form's list, and the cards are then rebuilt.
 */
#include "midi_event_editor.h"

#include "ds_form_icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vensara {

namespace {

// The position of the value, used as a drop-down's selected index; a value that is not listed
// selects the first entry.
template <typename T, std::size_t N> int indexIn(const T (&values)[N], T value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == value) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// Replaces a part of a form that is built anew: the old one may hold the very element whose press asked for
// the change, so it goes once that press is over.
QWidget* replacePart(QWidget* old, QWidget* part, DsForm* form) {
    // There is no old part on the first build. Later ones are hidden at once, since deleteLater
    // leaves them alive until control returns to the event loop.
    if (old != nullptr) {
        old->hide();
        old->deleteLater();
    }
    form->add(part);
    return part;
}

QWidget* column(int spacing) {
    auto* part = new QWidget;
    // Constructing the layout with the widget installs it there, which is how callers reach it
    // through part->layout().
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return part;
}

} // namespace

MidiMessageEditor* MidiMessageEditor::open(QWidget* over, std::optional<MidiMessage> message,
                                           MidiMessageContinuation onClosed) {
    auto* editor = new MidiMessageEditor(MidiMessageForm::open(message));
    // The button is made before the dialog that holds it, so its action goes through the editor
    // and finds m_dialog when pressed, after it has been set below.
    DsButton* save = dsSaveButton(QStringLiteral("Save message"), [editor] { editor->save(); });
    editor->m_dialog = DsDialog::open(
        over, {.title = QStringLiteral("MIDI message"), .body = editor, .actions = {save}, .bodyWidth = 360},
        [onClosed = std::move(onClosed)](std::any result) {
            // An empty result means the dialog closed without saving. Any other must hold exactly
            // a MidiMessage, as save() passes to finish, or any_cast throws.
            onClosed(result.has_value() ? std::optional<MidiMessage>(std::any_cast<MidiMessage>(result))
                                        : std::nullopt);
        });
    return editor;
}

MidiMessageEditor::MidiMessageEditor(MidiMessageForm form)
    : m_form(std::move(form)) {
    QStringList kinds;
    for (const EventKind kind : MidiMessageForm::kKinds) {
        kinds << qs(label(kind));
    }
    // The entries follow the order of kKinds, so the chosen index leads straight back to the kind.
    m_kind =
        new DsDropDown(QString(), kinds, indexIn(MidiMessageForm::kKinds, m_form.kind), [this](int index) {
            m_form.kind = MidiMessageForm::kKinds[index];
            rebuild();
        });
    // The validator keeps a reference to m_form.channel, so it must be given the member's text and
    // not that of the constructor's parameter.
    m_channel = new DsTextField(
        qs(m_form.channel), {.label = QStringLiteral("Channel"),
                             .selectAll = false,
                             .numeric = true,
                             .validator = keptIn(m_form.channel, [this] { return m_form.channelError(); })});
    add(m_kind);
    add(m_channel);
    rebuild();
}

// The kind decides the number's label and whether there is a value field, so both fields are made
// again. The channel is the same for every kind and stays.
void MidiMessageEditor::rebuild() {
    // The texts typed so far outlive the fields.
    if (m_number != nullptr) {
        // The validators copy text to the form only when they run, so the current text is fetched
        // before its field is replaced.
        m_form.number = m_number->text().toStdString();
    }
    if (m_value != nullptr) {
        m_form.value = m_value->text().toStdString();
    }
    QWidget* part = column(12);
    m_number = new DsTextField(qs(m_form.number),
                               {.label = qs(m_form.numberLabel()),
                                .numeric = true,
                                .validator = keptIn(m_form.number, [this] { return m_form.numberError(); })});
    part->layout()->addWidget(m_number);
    // A program change leaves this null, so the next rebuild does not read a field that is gone.
    // The form keeps the text meanwhile: "127" typed for a controller is back after a switch to
    // program change and away again.
    m_value = nullptr;
    if (const std::optional<std::string_view> valueLabel = m_form.valueLabel()) {
        m_value = new DsTextField(
            qs(m_form.value), {.label = qs(*valueLabel),
                               .numeric = true,
                               .validator = keptIn(m_form.value, [this] { return m_form.valueError(); })});
        part->layout()->addWidget(m_value);
    }
    m_numbers = replacePart(m_numbers, part, this);
}

void MidiMessageEditor::save() {
    // Once the dialog is closed or deleted, another press does nothing. The channel's text reaches
    // the form only through its validator, so validate() has to come before m_form.save().
    if (m_dialog == nullptr || !m_dialog->isOpen() || !validate()) {
        return;
    }
    if (std::optional<MidiMessage> message = m_form.save()) {
        m_dialog->finish(*message);
    }
}

MidiEventEditor* MidiEventEditor::open(QWidget* over, std::optional<Cue> cue, Ms timeMs, Ms lengthMs,
                                       CueContinuation onClosed) {
    // An existing cue opens at its own time, and timeMs serves only a new one; lengthMs is the
    // latest time the form accepts.
    auto* editor = new MidiEventEditor(MidiEventForm::open(cue, timeMs, lengthMs));
    editor->present(over, QStringLiteral("Event"), 480, std::move(onClosed));
    return editor;
}

MidiEventEditor::MidiEventEditor(MidiEventForm form)
    : m_form(std::move(form)) {
    m_title = new DsTextField(qs(m_form.title),
                              {.label = QStringLiteral("Title"),
                               .hint = qs(m_form.defaultName()),
                               .help = QStringLiteral("Shown on the timeline"),
                               .maxLength = MidiEventForm::kTitleMaxLength,
                               .validator = keptIn(m_form.title, [this] { return m_form.titleError(); })});
    m_time =
        secondsField(QStringLiteral("Time (seconds)"), m_form.time, [this] { return m_form.timeError(); });
    QStringList shapes;
    for (const EventShape shape : kEventShapes) {
        shapes << qs(label(shape));
    }
    // Title, time and shape are made once and keep their widgets; a new shape replaces only the
    // part below the description.
    m_shape = new DsDropDown(QStringLiteral("Event type"), shapes, indexIn(kEventShapes, m_form.shape),
                             [this](int index) {
                                 m_form.shape = kEventShapes[index];
                                 rebuild();
                             });
    m_description = dsFormNote(QString());
    add(m_title);
    add(m_time);
    add(m_shape);
    add(m_description);
    rebuild();
}

// Brings everything that depends on the form's shape, click or messages up to date. Change the
// form first, then call this.
void MidiEventEditor::rebuild() {
    m_title->setHint(qs(m_form.defaultName()));
    m_description->setText(qs(description(m_form.shape)));
    // Cleared before the switch, so that the accessors give null for parts the shape does not show
    // and never a widget about to be deleted.
    m_bpm = nullptr;
    m_count = nullptr;
    m_click = nullptr;
    m_cards.clear();
    m_removes.clear();
    m_add = nullptr;
    QWidget* part = nullptr;
    switch (m_form.shape) {
    case EventShape::metronome:
        // The tile's title and icon are set from the click state at construction, so a toggle
        // rebuilds the tile; this also turns the title field's hint from "Click on" to "Click
        // off".
        m_click = new DsSwitchTile(qs(named(EventShape::metronome, m_form.click)),
                                   QStringLiteral("From this point until another one says otherwise"),
                                   dsIcon(m_form.click ? DsIconShape::speaker : DsIconShape::speakerOff),
                                   m_form.click, [this](bool on) {
                                       m_form.click = on;
                                       rebuild();
                                   });
        part = m_click;
        break;
    case EventShape::countIn: {
        QStringList styles;
        for (const CountIn style : kCountInStyles) {
            styles << qs(label(style));
        }
        // The style affects no other widget, so choosing one is stored without a rebuild.
        m_count = new DsDropDown(
            QStringLiteral("Count"), styles, indexIn(kCountInStyles, m_form.count),
            [this](int index) { m_form.count = kCountInStyles[index]; },
            QStringLiteral("The beats before this point on the grid"));
        part = m_count;
        break;
    }
    case EventShape::tempo:
        m_bpm = new DsTextField(qs(m_form.bpm),
                                {.label = QStringLiteral("Tempo (BPM)"),
                                 .help = QStringLiteral("Applies from this point until the next change"),
                                 .numeric = true,
                                 .validator = keptIn(m_form.bpm, [this] { return m_form.bpmError(); })});
        // Stores every change without waiting for the validator: rebuild drops this field without
        // reading it, and a tempo typed before a switch of shape would otherwise be lost.
        connect(m_bpm, &DsTextField::textChanged, this,
                [this](const QString& text) { m_form.bpm = text.toStdString(); });
        part = m_bpm;
        break;
    case EventShape::midi:
        part = midiPart();
        break;
    }
    m_part = replacePart(m_part, part, this);
}

QWidget* MidiEventEditor::midiPart() {
    QWidget* part = column(8);
    // Each card's callbacks capture its position. Removing message 0 of three moves the others to
    // 0 and 1, so the cards must be rebuilt after every change to the list.
    for (std::size_t i = 0; i < m_form.messages.size(); ++i) {
        auto* remove =
            new DsIconButton(dsCloseIcon(),
                             m_form.canRemoveMessages() ? std::function<void()>([this, i] {
                                 m_form.removeMessage(i);
                                 rebuild();
                             })
                                                        : nullptr,
                             {.size = 26, .iconSize = 13, .tooltip = QStringLiteral("Remove message")});
        auto* card = new DsMessageCard(dsIcon(DsIconShape::cable), qs(m_form.messages[i].summary()), {remove},
                                       [this, i] { editMessage(i); });
        m_cards.append(card);
        m_removes.append(remove);
        part->layout()->addWidget(card);
    }
    // The list may hold any number of messages: adding stays within reach.
    m_add = new DsIconButton(dsIcon(DsIconShape::plus), [this] { editMessage(std::nullopt); },
                             {.size = 30, .iconSize = 16, .tooltip = QStringLiteral("Add MIDI message")});
    // The stretch and alignment arguments belong to QBoxLayout, not to QLayout; the cast holds
    // because column() makes a QVBoxLayout.
    static_cast<QVBoxLayout*>(part->layout())->addWidget(m_add, 0, Qt::AlignLeft);
    return part;
}

void MidiEventEditor::editMessage(std::optional<std::size_t> at) {
    if (at && *at >= m_form.messages.size()) {
        return;
    }
    // The nested dialog works on a copy, so closing it without saving leaves the list as it was.
    const std::optional<MidiMessage> current = at ? std::optional(m_form.messages[*at]) : std::nullopt;
    // The callback may run after this editor has been deleted, so it holds a guarded pointer
    // instead of this.
    QPointer<MidiEventEditor> self(this);
    m_messageEditor = MidiMessageEditor::open(this, current, [self, at](std::optional<MidiMessage> message) {
        // A message that comes back after the event dialog closed is dropped.
        if (self == nullptr || !message || self->dialog() == nullptr || !self->dialog()->isOpen()) {
            return;
        }
        self->m_form.putMessage(at, *message);
        self->rebuild();
    });
}

} // namespace vensara
