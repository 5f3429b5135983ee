// The dialog of a lyric line or a chord.
#pragma once

#include "cue_editor.h"
#include "text_cue_forms.h"

namespace vensara {

class TextCueEditor : public CueEditor {
    Q_OBJECT
public:
    // `kind` (lyric or chord) is what a new cue becomes and how the dialog reads.
    static TextCueEditor* open(QWidget* over, std::optional<Cue> cue, EventKind kind, Ms timeMs, Ms lengthMs,
                               CueContinuation onClosed);

    DsTextField* textField() const { return m_text; }
    DsTextField* timeField() const { return m_time; }
    DsTextField* lengthField() const { return m_length; }

protected:
    std::optional<Cue> savedCue() override { return m_form.save(); }

private:
    explicit TextCueEditor(TextCueForm form);

    TextCueForm m_form;
    DsTextField* m_text;
    DsTextField* m_time;
    DsTextField* m_length;
};

} // namespace vensara
