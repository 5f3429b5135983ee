// The event dialog (a MIDI cue with its messages, a tempo change, a count-in or a metronome switch) and its
// nested MIDI message dialog.
#pragma once

#include "cue_editor.h"
#include "midi_event_form.h"

namespace vensara {

class DsSwitchTile;

using MidiMessageContinuation = std::function<void(std::optional<MidiMessage>)>;

class MidiMessageEditor : public DsForm {
    Q_OBJECT
public:
    static MidiMessageEditor* open(QWidget* over, std::optional<MidiMessage> message,
                                   MidiMessageContinuation onClosed);

    DsDialog* dialog() const { return m_dialog; }
    DsDropDown* kindList() const { return m_kind; }
    DsTextField* channelField() const { return m_channel; }
    DsTextField* numberField() const { return m_number; }
    // None for a program change.
    DsTextField* valueField() const { return m_value; }
    void save();

private:
    explicit MidiMessageEditor(MidiMessageForm form);
    void rebuild();

    MidiMessageForm m_form;
    QPointer<DsDialog> m_dialog;
    DsDropDown* m_kind;
    DsTextField* m_channel;
    QWidget* m_numbers = nullptr; // the number and value fields, built anew when the kind changes
    DsTextField* m_number = nullptr;
    DsTextField* m_value = nullptr;
};

class MidiEventEditor : public CueEditor {
    Q_OBJECT
public:
    static MidiEventEditor* open(QWidget* over, std::optional<Cue> cue, Ms timeMs, Ms lengthMs,
                                 CueContinuation onClosed);

    const MidiEventForm& form() const { return m_form; }
    DsTextField* titleField() const { return m_title; }
    DsTextField* timeField() const { return m_time; }
    DsDropDown* shapeList() const { return m_shape; }
    // The parts that the current shape shows; none when it shows another.
    DsTextField* bpmField() const { return m_bpm; }
    DsDropDown* countList() const { return m_count; }
    DsSwitchTile* clickTile() const { return m_click; }
    QList<DsMessageCard*> messageCards() const { return m_cards; }
    QList<DsButton*> removeButtons() const { return m_removes; }
    DsButton* addMessageButton() const { return m_add; }
    // The message dialog while it is open.
    MidiMessageEditor* messageEditor() const { return m_messageEditor; }

    // Opens the message dialog on the message at a position, or on a new message to append.
    void editMessage(std::optional<std::size_t> at);

protected:
    std::optional<Cue> savedCue() override { return m_form.save(); }

private:
    explicit MidiEventEditor(MidiEventForm form);
    void rebuild();
    QWidget* midiPart();

    MidiEventForm m_form;
    DsTextField* m_title;
    DsTextField* m_time;
    DsDropDown* m_shape;
    QLabel* m_description;
    QWidget* m_part = nullptr; // what the shape shows, built anew on every change
    DsTextField* m_bpm = nullptr;
    DsDropDown* m_count = nullptr;
    DsSwitchTile* m_click = nullptr;
    QList<DsMessageCard*> m_cards;
    QList<DsButton*> m_removes;
    DsButton* m_add = nullptr;
    QPointer<MidiMessageEditor> m_messageEditor;
};

} // namespace vensara
