// What the settings dialog shows and changes, without a window: the fields read from the library when the
// dialog opens, each change stored at once and then announced through the settings-changed hook, and the
// capture of a shortcut's keys.
#pragma once

#include "routing.h"
#include "sections.h"
#include "sequence.h"
#include "settings_reader.h"
#include "shortcuts.h"
#include "timeline_lane.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vensara {

// Settings to store, each a key and its text.
using SettingsWrites = std::vector<std::pair<std::string, std::string>>;
// Stores the settings in order in one transaction, as the library's setSetting does each: all of them, or,
// when it throws what the library throws, none.
using SettingsWriter = std::function<void(const SettingsWrites& writes)>;

// The settings that the dialog shows.
struct SettingsFields {
    JumpTarget jumpTarget = JumpTarget::sections;
    LanePalette palette;
    std::map<AudioSource, AudioRoute> routing;
    bool invertZoomWheel = false;
    bool followPlayhead = false;
    bool snapToGrid = false;
    std::optional<CountIn> countInStyle;
    bool countInEverywhere = false;
    std::string ablyKey; // as typed, blanks and all
    std::map<ShortcutAction, std::optional<KeyStroke>> shortcuts;

    // Every field from its key; a missing or malformed text gives the key's default.
    static SettingsFields read(const SettingsReader& read);
};

// The on-or-off settings of the check rows.
enum class SettingsFlag { invertZoomWheel, followPlayhead, snapToGrid, countInEverywhere };

class SettingsSession {
public:
    // Without a writer every change still updates the fields and calls the hook, and nothing is stored.
    SettingsSession(SettingsFields fields, SettingsWriter write, std::function<void()> onChanged);

    const SettingsFields& fields() const { return m_fields; }
    bool flag(SettingsFlag flag) const;
    // The action whose keys the next key press sets; none while no row captures.
    std::optional<ShortcutAction> capturing() const { return m_capturing; }
    // "Could not save your changes: " and the failure's text form while the last change could not be
    // stored; none once a change is stored again.
    const std::optional<std::string>& failure() const { return m_failure; }

    // Each updates its field, stores it, and then calls the hook once; a change that could not be stored
    // keeps the field, reports its failure and calls no hook.
    void setJumpTarget(JumpTarget target);
    // Stored again when the family has that colour already.
    void setLaneColour(std::string_view family, Colour colour);
    // The route names its device, so the source no longer follows the main output.
    void send(AudioSource source, const AudioRoute& route);
    void setFlag(SettingsFlag flag, bool on);
    void setCountIn(std::optional<CountIn> style);
    // Stored without the blanks around it.
    void setAblyKey(std::string text);

    // Tapping a shortcut's row: its action captures, or stops capturing when it already did.
    void tapShortcut(ShortcutAction action);
    // The capture ends without a change, as when its page is left.
    void endCapture() { m_capturing.reset(); }
    // The dialog's key handler: while an action captures, Escape ends the capture without a change,
    // Backspace takes the action's key away, a modifier alone keeps capturing, and any other stroke becomes
    // the action's, taken from every other action that held it. Gives whether the press was taken.
    bool capture(const KeyDown& press);

private:
    // Stores the texts together and calls the hook once; after a failure none is stored.
    void save(const SettingsWrites& writes);

    SettingsFields m_fields;
    SettingsWriter m_write;
    std::function<void()> m_onChanged;
    std::optional<ShortcutAction> m_capturing;
    std::optional<std::string> m_failure;
};

} // namespace vensara
