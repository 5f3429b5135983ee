/*
 * Shows a cue editor as the body of a dialog and turns the way it ends into an optional cue.
 */
#include "cue_editor.h"

namespace vensara {

void CueEditor::present(QWidget* over, const QString& title, int bodyWidth, CueContinuation onClosed,
                        QList<QWidget*> actionsBeforeSave, std::function<bool()> canDismiss) {
    m_save = dsSaveButton(QStringLiteral("Save"), [this] { save(); });
    actionsBeforeSave.append(m_save);
    m_dialog = DsDialog::open(over,
                              {.title = title,
                               .body = this,
                               .actions = std::move(actionsBeforeSave),
                               .bodyWidth = bodyWidth,
                               .canDismiss = std::move(canDismiss)},
                              [this, onClosed = std::move(onClosed)](std::any result) {
                                  // Comes first so that the editor's cleanup is done when the
                                  // caller gets the result. An empty result becomes no cue; any
                                  // other must hold a Cue, or the cast throws.
                                  closing();
                                  onClosed(result.has_value() ? std::optional<Cue>(std::any_cast<Cue>(result))
                                                              : std::nullopt);
                              });
}

void CueEditor::save() {
    if (m_dialog == nullptr || !m_dialog->isOpen() || !validate()) {
        return;
    }
    // No cue leaves the dialog open for another try.
    if (std::optional<Cue> cue = savedCue()) {
        m_dialog->finish(*std::move(cue));
    }
}

} // namespace vensara
