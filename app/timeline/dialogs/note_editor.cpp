/*
 * Builds the marker dialog over a NoteForm, which supplies the starting texts, the checks and the
 * saved cue. Typed text returns to the form through the fields' validators.
 */
#include "note_editor.h"

#include <QLabel>

namespace vensara {

NoteEditor* NoteEditor::open(QWidget* over, std::optional<Cue> cue, Ms timeMs, Ms lengthMs,
                             CueContinuation onClosed) {
    auto* editor = new NoteEditor(NoteForm::open(cue, timeMs, lengthMs));
    // The title comes from the editor's own form, since the one made by NoteForm::open has been
    // moved into it.
    editor->present(over, qs(editor->m_form.title()), 420, std::move(onClosed));
    return editor;
}

NoteEditor::NoteEditor(NoteForm form)
    : m_form(std::move(form)) {
    // The validators refer to the member's strings, which last as long as the editor; the
    // constructor's parameter has been moved from and is gone after it returns.
    m_name = new DsTextField(qs(m_form.name),
                             {.label = QStringLiteral("Name"),
                              .maxLength = NoteForm::kNameMaxLength,
                              .validator = keptIn(m_form.name, [this] { return m_form.nameError(); })});
    m_time =
        secondsField(QStringLiteral("Time (seconds)"), m_form.time, [this] { return m_form.timeError(); });
    m_note = new DsTextField(qs(m_form.note),
                             {.label = QStringLiteral("Note"),
                              .hint = QStringLiteral("Lyrics, reminders, stage directions\u2026"),
                              .maxLength = NoteForm::kNoteMaxLength,
                              .minLines = 3,
                              .maxLines = 6,
                              .selectAll = false,
                              .validator = keptIn(m_form.note, [this] { return m_form.noteError(); })});
    add(m_name);
    add(m_time);
    add(m_note);
    add(dsFormNote(QStringLiteral("A marker is a visual note. It does not send MIDI or play audio.")));
}

} // namespace vensara
