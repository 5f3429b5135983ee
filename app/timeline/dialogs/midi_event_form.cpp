/*
 * Holds the rules of the event and message dialogs: how a cue or message becomes editable text,
 * which texts are valid, and what is stored in the end. Both forms go the same way: open fills
 * every text, the error methods judge them one by one, and save checks them all again before it
 * converts. Fields that the current shape or kind does not show keep their contents but neither
 * block saving nor reach the result.
 */
#include "midi_event_form.h"

#include "cue_fields.h"
#include "library_store.h"
#include "text.h"

namespace vensara {

namespace {

const MidiMessage kNewEventMessage{EventKind::noteOn, 1, 60, 100};

// The message is the range itself: "400" for a tempo gives "20 to 300".
std::optional<std::string> wholeNumberError(const std::string& text, int low, int high) {
    if (readWholeNumber(text, low, high)) {
        return std::nullopt;
    }
    return boundsMessage(low, high);
}

} // namespace

std::string_view label(EventShape shape) {
    switch (shape) {
    case EventShape::midi:
        return "MIDI messages";
    case EventShape::tempo:
        return "Tempo change";
    case EventShape::countIn:
        return "Count in";
    case EventShape::metronome:
        return "Metronome";
    }
    // Reached only by a value outside the enumeration; without a default case, a compiler can warn
    // when a new shape is left out.
    return {};
}

std::string_view description(EventShape shape) {
    switch (shape) {
    case EventShape::midi:
        return "Sends one or more MIDI messages.";
    case EventShape::tempo:
        return "The song runs at this tempo from here on. The grid follows it.";
    case EventShape::countIn:
        return "Beats of click leading into this point, on the grid, counted down on the live screen.";
    case EventShape::metronome:
        return "Turns the click on or off from this point. A count-in is still heard either way.";
    }
    return {};
}

std::string_view named(EventShape shape, bool click) {
    switch (shape) {
    case EventShape::midi:
        return "MIDI event";
    case EventShape::tempo:
        return "Tempo change";
    case EventShape::countIn:
        return "Count in";
    case EventShape::metronome:
        return click ? "Click on" : "Click off";
    }
    return {};
}

MidiEventForm MidiEventForm::open(const std::optional<Cue>& cue, Ms timeMs, Ms lengthMs) {
    MidiEventForm form;
    form.cue = cue;
    form.lengthMs = lengthMs;
    form.time = secondsText(cue ? cue->timeMs() : timeMs);
    // Filled for every shape, so that switching to a tempo change starts from a valid number.
    form.bpm = cue && cue->tempo() ? std::to_string(*cue->tempo()) : "120";
    if (!cue) {
        form.messages = {kNewEventMessage};
        // A new event keeps the member defaults: MIDI shape, click on, a count of four and an
        // empty title.
        return form;
    }
    switch (cue->kind()) {
    case EventKind::tempo:
        form.shape = EventShape::tempo;
        break;
    case EventKind::countIn:
        form.shape = EventShape::countIn;
        break;
    case EventKind::metronome:
        form.shape = EventShape::metronome;
        break;
    // Any other kind keeps the MIDI shape.
    default:
        break;
    }
    form.click = cue->on().value_or(true);
    form.count = cue->count().value_or(CountIn::four);
    form.title = cue->name();
    // A tempo, count-in or metronome cue has no MIDI message of its own: switched to MIDI it starts from the
    // new event's message, so that the cue it yields is always of a MIDI kind.
    form.messages = isMidi(cue->kind()) ? cue->midiMessages() : std::vector<MidiMessage>{kNewEventMessage};
    return form;
}

std::optional<std::string> MidiEventForm::timeError() const {
    // Both ends are allowed, after rounding: with a length of 10000 ms, "10.0004" is stored as
    // 10000 and passes.
    if (secondsWithin(time, 0, lengthMs)) {
        return std::nullopt;
    }
    return "Choose a time within the timeline";
}

std::optional<std::string> MidiEventForm::bpmError() const {
    return wholeNumberError(bpm, 20, 300);
}

std::optional<std::string> MidiEventForm::titleError() const {
    return pastLimit(title, kTitleMaxLength);
}

bool MidiEventForm::valid() const {
    // The tempo counts only for its own shape: "999" left in it does not stop a count-in from
    // being saved.
    return !titleError() && !timeError() && (shape != EventShape::tempo || !bpmError());
}

std::optional<Cue> MidiEventForm::save() const {
    if (!valid()) {
        return std::nullopt;
    }
    CueData d;
    // An edited cue keeps its id; only a new one gets a fresh id.
    d.id = cue ? cue->id() : newId();
    const std::string trimmedTitle = text::trimmed(title);
    d.name = trimmedTitle.empty() ? defaultName() : trimmedTitle;
    // Dereferenced without a check because valid() has already read this text as a time within
    // range.
    d.timeMs = *readSecondsAsMs(time);
    d.laneId = "events";
    switch (shape) {
    case EventShape::midi:
        // The first message is also stored in the cue's own fields. front() needs a list that is
        // not empty, which is why removeMessage never takes the last one.
        d.kind = messages.front().kind;
        d.channel = messages.front().channel;
        d.number = messages.front().number;
        d.value = messages.front().value;
        d.messages = messages;
        break;
    case EventShape::tempo:
        d.kind = EventKind::tempo;
        // The bounds must stay those of bpmError, or a tempo that passed validation could be
        // stored as none.
        d.tempo = readWholeNumber(bpm, 20, 300);
        break;
    case EventShape::countIn:
        d.kind = EventKind::countIn;
        d.count = count;
        break;
    case EventShape::metronome:
        d.kind = EventKind::metronome;
        d.on = click;
        break;
    }
    return Cue(std::move(d));
}

void MidiEventForm::putMessage(std::optional<std::size_t> at, MidiMessage message) {
    // A position past the end appends, so a message is kept even if the list has become shorter
    // since its dialog opened.
    if (at && *at < messages.size()) {
        messages[*at] = message;
    } else {
        messages.push_back(message);
    }
}

void MidiEventForm::removeMessage(std::size_t at) {
    if (canRemoveMessages() && at < messages.size()) {
        messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

MidiMessageForm MidiMessageForm::open(const std::optional<MidiMessage>& message) {
    MidiMessageForm form;
    if (message) {
        form.kind = message->kind;
        form.channel = std::to_string(message->channel);
        form.number = std::to_string(message->number);
        form.value = std::to_string(message->value);
    } else {
        // The kind stays at its default, so a new message starts as controller 49 with value 127
        // on channel 1.
        form.channel = "1";
        form.number = "49";
        form.value = "127";
    }
    return form;
}

std::string_view MidiMessageForm::numberLabel() const {
    switch (kind) {
    case EventKind::controlChange:
        return "Controller";
    case EventKind::programChange:
        return "Program";
    default:
        return "Note";
    }
}

std::optional<std::string_view> MidiMessageForm::valueLabel() const {
    switch (kind) {
    case EventKind::programChange:
        return std::nullopt;
    case EventKind::controlChange:
        return "Value";
    default:
        return "Velocity";
    }
}

std::optional<std::string> MidiMessageForm::channelError() const {
    return wholeNumberError(channel, 1, 16);
}

std::optional<std::string> MidiMessageForm::numberError() const {
    return wholeNumberError(number, 0, 127);
}

std::optional<std::string> MidiMessageForm::valueError() const {
    // The value field is hidden for this kind, so a bad text left in it must not block saving.
    if (kind == EventKind::programChange) {
        return std::nullopt;
    }
    return wholeNumberError(value, 0, 127);
}

std::optional<MidiMessage> MidiMessageForm::save() const {
    if (channelError() || numberError() || valueError()) {
        return std::nullopt;
    }
    // The checks above use the same bounds, so these reads succeed. A program change stores 0 and
    // leaves the value text unread, as it may not be a number.
    return MidiMessage{kind, *readWholeNumber(channel, 1, 16), *readWholeNumber(number, 0, 127),
                       kind == EventKind::programChange ? 0 : *readWholeNumber(value, 0, 127)};
}

} // namespace vensara
