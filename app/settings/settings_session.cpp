/*
 * Keeps the dialog's copy of the settings and passes each change on to be stored. A setter changes
 * the field first and then hands the encoded text to save(), which writes it and, unless the write
 * throws, calls the hook. Shortcuts change in two steps: a tap names the action to capture, and
 * the presses that follow go through capture() until a stroke, Escape or Backspace ends it.
 */
#include "settings_session.h"

#include "errors.h"
#include "settings_keys.h"
#include "text.h"

#include <exception>

namespace vensara {

namespace {

// Has to pair each flag with the same setting as flagIn() does, because setFlag() changes the
// field through one and stores under the key from the other.
std::string_view keyOf(SettingsFlag flag) {
    switch (flag) {
    case SettingsFlag::invertZoomWheel:
        return settings::kInvertZoomWheel;
    case SettingsFlag::followPlayhead:
        return settings::kFollowPlayhead;
    case SettingsFlag::snapToGrid:
        return settings::kSnapToGrid;
    case SettingsFlag::countInEverywhere:
        return settings::kCountInEverywhere;
    }
    return {};
}

// A template so that flag() can read through constant fields while setFlag() assigns through the
// returned reference.
template <typename Fields> auto& flagIn(Fields& fields, SettingsFlag flag) {
    switch (flag) {
    case SettingsFlag::invertZoomWheel:
        return fields.invertZoomWheel;
    case SettingsFlag::followPlayhead:
        return fields.followPlayhead;
    case SettingsFlag::snapToGrid:
        return fields.snapToGrid;
    case SettingsFlag::countInEverywhere:
        break;
    }
    return fields.countInEverywhere;
}

} // namespace

SettingsFields SettingsFields::read(const SettingsReader& read) {
    SettingsFields fields;
    const std::optional<std::string> jumpTarget = read(settings::kJumpTarget);
    fields.jumpTarget =
        readJumpTarget(jumpTarget ? std::optional<std::string_view>(*jumpTarget) : std::nullopt);
    fields.palette = readLanePalette(read);
    fields.routing = readRouting(read);
    fields.invertZoomWheel = settings::flagOn(read(settings::kInvertZoomWheel));
    fields.followPlayhead = settings::flagOn(read(settings::kFollowPlayhead));
    fields.snapToGrid = settings::flagOn(read(settings::kSnapToGrid));
    fields.countInStyle = readCountInSetting(read(settings::kCountInBeats));
    fields.countInEverywhere = settings::flagOn(read(settings::kCountInEverywhere));
    fields.ablyKey = read(settings::kAblyKey).value_or(std::string());
    fields.shortcuts = readShortcuts(read);
    return fields;
}

SettingsSession::SettingsSession(SettingsFields fields, SettingsWriter write, std::function<void()> onChanged)
    : m_fields(std::move(fields))
    , m_write(std::move(write))
    , m_onChanged(std::move(onChanged)) {}

bool SettingsSession::flag(SettingsFlag flag) const {
    return flagIn(m_fields, flag);
}

void SettingsSession::setJumpTarget(JumpTarget target) {
    m_fields.jumpTarget = target;
    save({{std::string(settings::kJumpTarget), std::string(jumpTargetName(target))}});
}

void SettingsSession::setLaneColour(std::string_view family, Colour colour) {
    m_fields.palette.overrides.insert_or_assign(std::string(family), colour);
    save({{laneColourSetting(family), encodeColour(colour)}});
}

void SettingsSession::send(AudioSource source, const AudioRoute& route) {
    m_fields.routing[source] = route;
    save({{routeSetting(source), route.encode()}});
}

void SettingsSession::setFlag(SettingsFlag flag, bool on) {
    flagIn(m_fields, flag) = on;
    save({{std::string(keyOf(flag)), settings::flagText(on)}});
}

void SettingsSession::setCountIn(std::optional<CountIn> style) {
    m_fields.countInStyle = style;
    // No count-in is stored as the text 0; the key is not removed.
    save({{std::string(settings::kCountInBeats),
           style ? std::string(countInName(*style)) : std::string("0")}});
}

void SettingsSession::setAblyKey(std::string text) {
    m_fields.ablyKey = std::move(text);
    save({{std::string(settings::kAblyKey), text::trimmed(m_fields.ablyKey)}});
}

void SettingsSession::tapShortcut(ShortcutAction action) {
    // Tapping a second row while a first one captures moves the capture to the second.
    m_capturing = m_capturing == action ? std::nullopt : std::optional(action);
}

bool SettingsSession::capture(const KeyDown& press) {
    if (!m_capturing) {
        return false;
    }
    // A copy, since m_capturing is reset before the action is last used.
    const ShortcutAction action = *m_capturing;
    if (press.key == keys::kEscape) {
        m_capturing.reset();
        return true;
    }
    if (press.key == keys::kBackspace) {
        m_fields.shortcuts[action] = std::nullopt;
        m_capturing.reset();
        save({{shortcutSetting(action), std::string()}});
        return true;
    }
    const std::optional<KeyStroke> stroke = KeyStroke::of(press);
    if (!stroke) {
        return true;
    }
    SettingsWrites writes;
    for (auto& [other, held] : m_fields.shortcuts) {
        // Both sides are optional, but the stroke is set by now, so actions without a key never
        // match. If addMarker holds M and addEvent captures it, addMarker is emptied first and
        // both texts go into one save.
        if (other != action && held == stroke) {
            held.reset();
            writes.emplace_back(shortcutSetting(other), std::string());
        }
    }
    m_fields.shortcuts[action] = stroke;
    // Ended before save(), so the hook finds no capture running and a failed write leaves none
    // behind.
    m_capturing.reset();
    writes.emplace_back(shortcutSetting(action), stroke->encode());
    save(writes);
    return true;
}

void SettingsSession::save(const SettingsWrites& writes) {
    if (m_write) {
        try {
            m_write(writes);
        } catch (const std::exception& error) {
            m_failure = "Could not save your changes: " + textFormOf(error);
            return;
        }
    }
    // Cleared before the hook runs, so a hook that asks for the failure finds none.
    m_failure.reset();
    if (m_onChanged) {
        m_onChanged();
    }
}

} // namespace vensara
