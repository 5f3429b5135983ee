// The state of the event dialog and of its MIDI message dialog, with their validation and the values they
// yield, free of any window.
#pragma once

#include "sequence.h"
#include "time_units.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vensara {

// The kind of cue that the event dialog makes.
enum class EventShape { midi, tempo, countIn, metronome };

inline constexpr EventShape kEventShapes[] = {EventShape::midi, EventShape::tempo, EventShape::countIn,
                                              EventShape::metronome};
inline constexpr CountIn kCountInStyles[] = {CountIn::four, CountIn::eight, CountIn::twoThenFour};

std::string_view label(EventShape shape);
std::string_view description(EventShape shape);
// The name a cue of the shape gets when its title is left empty.
std::string_view named(EventShape shape, bool click);

struct MidiEventForm {
    static constexpr int kTitleMaxLength = 80;

    std::optional<Cue> cue; // the cue being edited
    Ms lengthMs = 0;
    EventShape shape = EventShape::midi;
    bool click = true;
    CountIn count = CountIn::four;
    std::string title;
    std::string time;
    std::string bpm;
    std::vector<MidiMessage> messages;

    static MidiEventForm open(const std::optional<Cue>& cue, Ms timeMs, Ms lengthMs);

    std::string defaultName() const { return std::string(named(shape, click)); }
    std::optional<std::string> titleError() const;
    std::optional<std::string> timeError() const;
    std::optional<std::string> bpmError() const;
    // Whether every field that the current shape shows is valid.
    bool valid() const;
    // The cue to file: none while a shown field is invalid.
    std::optional<Cue> save() const;

    // Replaces the message at a position, or appends it without one.
    void putMessage(std::optional<std::size_t> at, MidiMessage message);
    // Keeps at least one message: removing the last one does nothing.
    void removeMessage(std::size_t at);
    bool canRemoveMessages() const { return messages.size() >= 2; }
};

struct MidiMessageForm {
    static constexpr EventKind kKinds[] = {EventKind::noteOn, EventKind::noteOff, EventKind::controlChange,
                                           EventKind::programChange};

    EventKind kind = EventKind::controlChange;
    std::string channel;
    std::string number;
    std::string value;

    static MidiMessageForm open(const std::optional<MidiMessage>& message);

    std::string_view numberLabel() const;
    // None for a program change, which has no value.
    std::optional<std::string_view> valueLabel() const;
    std::optional<std::string> channelError() const;
    std::optional<std::string> numberError() const;
    std::optional<std::string> valueError() const;
    std::optional<MidiMessage> save() const;
};

} // namespace vensara
