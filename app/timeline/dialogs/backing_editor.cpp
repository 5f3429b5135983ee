/*
 * Builds the dialog that edits a backing track's title, start and sublane on a BackingForm held by
 * the editor. The base class presents it and hands the cue saved from the form to onClosed.
 */
#include "backing_editor.h"

#include <QLabel>

namespace vensara {

BackingEditor* BackingEditor::open(QWidget* over, Cue cue, const LaneList& lanes, CueContinuation onClosed) {
    auto* editor = new BackingEditor(BackingForm::open(cue, lanes));
    editor->present(over, QStringLiteral("Edit sound / backing track"), 420, std::move(onClosed));
    return editor;
}

BackingEditor::BackingEditor(BackingForm form)
    : m_form(std::move(form)) {
    m_title = new DsTextField(qs(m_form.title),
                              {.label = QStringLiteral("Title"),
                               .maxLength = BackingForm::kTitleMaxLength,
                               .validator = keptIn(m_form.title, [this] { return m_form.titleError(); })});
    m_time =
        secondsField(QStringLiteral("Start (seconds)"), m_form.time, [this] { return m_form.timeError(); });
    QStringList names;
    // Stays -1 when no sublane has the form's lane id.
    int current = -1;
    for (std::size_t i = 0; i < m_form.sublanes.size(); ++i) {
        names << qs(m_form.sublanes[i].name);
        if (m_form.sublanes[i].id == m_form.laneId) {
            current = static_cast<int>(i);
        }
    }
    m_lane = new DsDropDown(QStringLiteral("Sublane"), names, current, [this](int index) {
        // Names were added in sublane order, so the index picks the matching id: entry 1 is
        // sublanes[1]. at() throws on an index out of range, -1 included.
        m_form.laneId = m_form.sublanes.at(static_cast<std::size_t>(index)).id;
    });
    add(m_title);
    add(m_time);
    add(m_lane);
    add(dsFormNote(qs(m_form.durationText())));
}

} // namespace vensara
