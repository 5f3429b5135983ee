// The dialog of a marker and its note.
#pragma once

#include "cue_editor.h"
#include "text_cue_forms.h"

namespace vensara {

// Adds only fields and their form state; the dialog, its SAVE button and the closing come from
// CueEditor.
class NoteEditor : public CueEditor {
    Q_OBJECT
public:
    static NoteEditor* open(QWidget* over, std::optional<Cue> cue, Ms timeMs, Ms lengthMs,
                            CueContinuation onClosed);

    DsTextField* nameField() const { return m_name; }
    DsTextField* timeField() const { return m_time; }
    DsTextField* noteField() const { return m_note; }

protected:
    std::optional<Cue> savedCue() override { return m_form.save(); }

private:
    explicit NoteEditor(NoteForm form);

    // The fields' validators write into its strings, so it must stay in place while they exist.
    NoteForm m_form;
    DsTextField* m_name;
    DsTextField* m_time;
    DsTextField* m_note;
};

} // namespace vensara
