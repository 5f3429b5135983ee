#include "editor_page_dialogs.h"

#include "audio_cue_editor.h"
#include "backing_editor.h"
#include "midi_event_editor.h"
#include "name_dialogs.h"
#include "note_editor.h"
#include "section_editor.h"
#include "text_cue_editor.h"

#include <QFileDialog>

namespace vensara {

EditorPageDialogs::EditorPageDialogs(QWidget* over, std::shared_ptr<AudioCueRecorder> recorder)
    : m_over(over)
    , m_recorder(std::move(recorder)) {}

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

void EditorPageDialogs::askName(const std::string& title, const std::string& initial,
                                std::function<void(std::optional<std::string>)> done) {
    nameDialog(
        m_over, qs(title),
        [done = std::move(done)](std::optional<QString> name) {
            done(name ? std::optional<std::string>(name->toStdString()) : std::nullopt);
        },
        qs(initial));
}

void EditorPageDialogs::pickAudioFiles(std::function<void(std::vector<std::filesystem::path>)> done) {
    auto* dialog = new QFileDialog(m_over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Import"));
    dialog->setNameFilter(QStringLiteral("Audio (*.wav *.mp3 *.flac *.ogg *.m4a *.aac *.webm)"));
    QObject::connect(dialog, &QFileDialog::finished, [dialog, done = std::move(done)](int result) {
        std::vector<std::filesystem::path> picked;
        if (result == QDialog::Accepted) {
            for (const QString& file : dialog->selectedFiles()) {
                picked.emplace_back(file.toStdU16String());
            }
        }
        done(std::move(picked));
    });
    dialog->open();
}

} // namespace vensara
