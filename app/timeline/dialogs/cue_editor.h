// What the cue dialogs share: one form in a DsDialog with an accent "SAVE"; SAVE validates the form and, when
// it is valid, closes the dialog with the new cue; closing it otherwise yields nothing.
#pragma once

#include "ds_dialog.h"
#include "ds_form_fields.h"
#include "sequence.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vensara {

using CueContinuation = std::function<void(std::optional<Cue>)>;

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A form state's message as a field validator gives it.
inline std::optional<QString> shown(const std::optional<std::string>& message) {
    return message ? std::optional<QString>(qs(*message)) : std::nullopt;
}

// A field's validator that keeps the typed text in the form state's `text` and gives the state's message
// for it; the state outlives the field.
inline DsFieldValidator keptIn(std::string& text, std::function<std::optional<std::string>()> message) {
    return [&text, message = std::move(message)](const QString& typed) {
        text = typed.toStdString();
        return shown(message());
    };
}

// A field of seconds: numeric, with the caret after its text, validated as keptIn does.
inline DsTextField* secondsField(const QString& label, std::string& text,
                                 std::function<std::optional<std::string>()> message) {
    return new DsTextField(
        qs(text),
        {.label = label, .selectAll = false, .numeric = true, .validator = keptIn(text, std::move(message))});
}

class CueEditor : public DsForm {
    Q_OBJECT
public:
    DsDialog* dialog() const { return m_dialog; }
    DsButton* saveButton() const { return m_save; }
    // As pressing SAVE.
    void save();

protected:
    CueEditor() = default;
    // Shows the form in its dialog over the window of `over`. Extra actions go before SAVE.
    void present(QWidget* over, const QString& title, int bodyWidth, CueContinuation onClosed,
                 QList<QWidget*> actionsBeforeSave = {}, std::function<bool()> canDismiss = {});
    // The cue to yield once every shown field is valid; none keeps the dialog open.
    virtual std::optional<Cue> savedCue() = 0;
    // Called when the dialog has closed, whatever the way, before the continuation.
    virtual void closing() {}

private:
    QPointer<DsDialog> m_dialog;
    DsButton* m_save = nullptr;
};

} // namespace vensara
