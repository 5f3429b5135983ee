/*
 * Shows the dialog for one lyric line or chord on top of a TextCueForm. open() builds the form,
 * hands it to the editor, presents the dialog and then puts the focus in the text field. The
 * fields' validators ask the form for its errors, so the messages shown follow the same rules that
 * save() applies.
 */
#include "text_cue_editor.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace vensara {

TextCueEditor* TextCueEditor::open(QWidget* over, std::optional<Cue> cue, EventKind kind, Ms timeMs,
                                   Ms lengthMs, CueContinuation onClosed) {
    auto* editor = new TextCueEditor(TextCueForm::open(cue, kind, timeMs, lengthMs));
    editor->present(over, qs(editor->m_form.title()), 420, std::move(onClosed));
    editor->m_text->editor()->setFocus(Qt::PopupFocusReason);
    return editor;
}

TextCueEditor::TextCueEditor(TextCueForm form)
    : m_form(std::move(form)) {
    // Read from m_form, because the parameter has been moved from by now. The kind decides label,
    // hint, limit and height: one line for a chord, two to four for a lyric.
    const bool chord = m_form.isChord();
    m_text = new DsTextField(
        qs(m_form.text),
        {.label = chord ? QStringLiteral("Chord") : QStringLiteral("Line"),
         .hint = chord ? QStringLiteral("Am, Cmaj7, F#m") : QStringLiteral("The words on screen"),
         .maxLength = chord ? TextCueForm::kChordMaxLength : TextCueForm::kLyricMaxLength,
         .minLines = chord ? 1 : 2,
         .maxLines = chord ? 1 : 4,
         .validator = keptIn(m_form.text, [this] { return m_form.textError(); })});
    m_time = secondsField(QStringLiteral("Starts at (seconds)"), m_form.time,
                          [this] { return m_form.timeError(); });
    m_length = secondsField(QStringLiteral("Holds for (seconds)"), m_form.length,
                            [this] { return m_form.lengthError(); });
    add(m_text);
    addRow({m_time, m_length});
}

} // namespace vensara
