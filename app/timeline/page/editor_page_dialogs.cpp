/*
 * Hands each request of the page to the dialog that answers it, opened over one shared widget. The
 * methods return nothing themselves: the answer travels through the caller's `done`.
 */
#include "editor_page_dialogs.h"

#include "audio_cue_editor.h"
#include "backing_editor.h"
#include "file_dialogs.h"
#include "midi_event_editor.h"
#include "name_dialogs.h"
#include "note_editor.h"
#include "section_editor.h"
#include "text_cue_editor.h"

namespace vensara {

// `over` is not owned and has to live as long as dialogs may be opened; the recorder is shared.
EditorPageDialogs::EditorPageDialogs(QWidget* over, std::shared_ptr<AudioCueRecorder> recorder)
    : m_over(over)
    , m_recorder(std::move(recorder)) {}

// The section and backing branches dereference the cue, so a request for them must carry one; the
// others pass it on as it is. There is no default branch, so a choice added to the enum needs its
// own case, or `done` is dropped without being called.
void EditorPageDialogs::editCue(const CueEditorRequest& request,
                                std::function<void(std::optional<Cue>)> done) {
    const auto& r = request;
    switch (r.editor) {
    case CueEditorChoice::text:
        TextCueEditor::open(m_over, r.cue, r.textKind, r.timeMs, r.lengthMs, std::move(done));
        return;
    case CueEditorChoice::section:
        SectionEditor::open(m_over, *r.cue, std::move(done));
        return;
    case CueEditorChoice::backing:
        BackingEditor::open(m_over, *r.cue, r.lanes, std::move(done));
        return;
    case CueEditorChoice::audio:
        AudioCueEditor::open(m_over, m_recorder, r.cue, r.timeMs, r.lengthMs, std::move(done));
        return;
    case CueEditorChoice::midiEvent:
        MidiEventEditor::open(m_over, r.cue, r.timeMs, r.lengthMs, std::move(done));
        return;
    case CueEditorChoice::note:
        NoteEditor::open(m_over, r.cue, r.timeMs, r.lengthMs, std::move(done));
        return;
    }
}

// Converts between the page's std::string and the dialog's QString. A missing name stays missing
// and does not turn into an empty one.
void EditorPageDialogs::askName(const std::string& title, const std::string& initial,
                                std::function<void(std::optional<std::string>)> done) {
    nameDialog(
        m_over, qs(title),
        [done = std::move(done)](std::optional<QString> name) {
            done(name ? std::optional<std::string>(name->toStdString()) : std::nullopt);
        },
        qs(initial));
}

// Several files may be picked at once, and their paths reach `done` unconverted.
void EditorPageDialogs::pickAudioFiles(std::function<void(std::vector<std::filesystem::path>)> done) {
    chooseFiles(m_over,
                {.mode = FileDialogRequest::Mode::openMany,
                 .filterName = QStringLiteral("Audio"),
                 .patterns = {QStringLiteral("*.wav"), QStringLiteral("*.mp3"), QStringLiteral("*.flac"),
                              QStringLiteral("*.ogg"), QStringLiteral("*.m4a"), QStringLiteral("*.aac"),
                              QStringLiteral("*.webm")},
                 .acceptLabel = QStringLiteral("Import")},
                std::move(done));
}

} // namespace vensara
