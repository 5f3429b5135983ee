/*
 * Shows a one-field dialog for a section cue: the cue is opened as a form, the name field works on
 * that form, and the continuation passed to open() is handed on to the dialog.
 */
#include "section_editor.h"

namespace vensara {

SectionEditor* SectionEditor::open(QWidget* over, Cue cue, CueContinuation onClosed) {
    auto* editor = new SectionEditor(SectionForm::open(cue));
    editor->present(over, QStringLiteral("Section"), 380, std::move(onClosed));
    editor->m_name->editor()->setFocus(Qt::PopupFocusReason);
    return editor;
}

SectionEditor::SectionEditor(SectionForm form)
    : m_form(std::move(form)) {
    m_name = new DsTextField(qs(m_form.name),
                             {.label = QStringLiteral("Name"),
                              .hint = QStringLiteral("Intro, Verse, Chorus\u2026"),
                              .maxLength = SectionForm::kNameMaxLength,
                              .validator = keptIn(m_form.name, [this] { return m_form.nameError(); })});
    // Enter in the field saves through the same slot as the dialog's own save.
    connect(m_name, &DsTextField::submitted, this, &CueEditor::save);
    add(m_name);
}

} // namespace vensara
