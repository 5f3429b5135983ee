// The dialog that renames a section.
#pragma once

#include "cue_editor.h"
#include "text_cue_forms.h"

namespace vensara {

class SectionEditor : public CueEditor {
    Q_OBJECT
public:
    static SectionEditor* open(QWidget* over, Cue cue, CueContinuation onClosed);

    DsTextField* nameField() const { return m_name; }

protected:
    std::optional<Cue> savedCue() override { return m_form.save(); }

private:
    explicit SectionEditor(SectionForm form);

    // Set from the opened cue before the field is built, because the field takes its first text
    // and its error message from this form.
    SectionForm m_form;
    DsTextField* m_name;
};

} // namespace vensara
