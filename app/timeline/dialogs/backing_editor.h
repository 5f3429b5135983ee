// The dialog of an imported backing track: its title, start and sublane.
#pragma once

#include "cue_editor.h"
#include "text_cue_forms.h"

namespace vensara {

class BackingEditor : public CueEditor {
    Q_OBJECT
public:
    static BackingEditor* open(QWidget* over, Cue cue, const LaneList& lanes, CueContinuation onClosed);

    DsTextField* titleField() const { return m_title; }
    DsTextField* timeField() const { return m_time; }
    DsDropDown* laneList() const { return m_lane; }

protected:
    std::optional<Cue> savedCue() override { return m_form.save(); }

private:
    explicit BackingEditor(BackingForm form);

    BackingForm m_form;
    DsTextField* m_title;
    DsTextField* m_time;
    DsDropDown* m_lane;
};

} // namespace vensara
