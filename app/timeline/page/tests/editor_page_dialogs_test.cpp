/*
 * Opens the page's editors, name prompt and file dialog over a test window and checks what each
 * hands to its callback. The dialogs are children of that window, so the tests find them there by
 * type, then act as the user would by typing, accepting or dismissing. A dismissal must still
 * answer, with no cue or an empty list.
 */
#include "editor_page_dialogs.h"

#include "audio_cue_editor.h"
#include "backing_editor.h"
#include "dialog_window.h"
#include "ds_dialog.h"
#include "ds_form_fields.h"
#include "fake_recorder.h"
#include "midi_event_editor.h"
#include "note_editor.h"
#include "section_editor.h"
#include "text_cue_editor.h"
#include "transport_fixture.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#ifndef _WIN32
// Qt for Windows is built without its own file dialog: Windows shows the system's.
#include <QFileDialog>
#endif

namespace vensara {
namespace {

using test_support::cueOf;

struct EditorPageDialogsTest : DialogWindow {
    EditorPageDialogs dialogs{&window, std::make_shared<FakeRecorder>()};
    int answers = 0;

    // Makes a callback for dismissals: it counts its calls and fails the test if it is given a
    // cue.
    std::function<void(std::optional<Cue>)> counted() {
        return [this](std::optional<Cue> cue) {
            ++answers;
            EXPECT_FALSE(cue);
        };
    }
};

// Searches for the exact editor but returns the base type, so that one table can hold a plain
// function pointer for every kind.
template <class Editor> CueEditor* editorIn(QWidget& over) {
    return over.findChild<Editor*>();
}

struct OpenedCase {
    CueEditorRequest request;
    CueEditor* (*find)(QWidget&);
};

TEST_F(EditorPageDialogsTest, EachChoiceOpensItsEditorAndADismissalAnswersNone) {
    using enum CueEditorChoice;
    const std::vector<OpenedCase> cases = {
        {{.editor = text, .textKind = EventKind::chord, .timeMs = 0, .lengthMs = 60000},
         &editorIn<TextCueEditor>},
        {{.editor = section, .cue = cueOf(EventKind::section, "part", 0).withSpan(60000)},
         &editorIn<SectionEditor>},
        {{.editor = backing, .cue = cueOf(EventKind::backing, "track", 0), .lanes = defaultLanes()},
         &editorIn<BackingEditor>},
        {{.editor = audio, .lengthMs = 60000}, &editorIn<AudioCueEditor>},
        {{.editor = midiEvent, .lengthMs = 60000}, &editorIn<MidiEventEditor>},
        {{.editor = note, .lengthMs = 60000}, &editorIn<NoteEditor>},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        dialogs.editCue(cases[i].request, counted());
        CueEditor* editor = cases[i].find(window);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->dialog()->dismiss());
        QApplication::processEvents();
        // The total grows by one for each case, so an editor that answered twice or not at all
        // would show here.
        EXPECT_EQ(answers, static_cast<int>(i + 1));
    }
}

TEST_F(EditorPageDialogsTest, TheNameDialogStartsWithTheNameAndAnswersWhatWasTyped) {
    std::optional<std::string> name;
    dialogs.askName("Rename sublane", "Backing Tracks 1",
                    [&](std::optional<std::string> typed) { name = typed; });
    DsDialog* dialog = window.findChild<DsDialog*>();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* edit = dialog->findChild<DsTextField*>()->lineEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("Backing Tracks 1"));
    // The typed text replaces the old name without anything being cleared first, so the name must
    // start out selected.
    QTest::keyClicks(edit, QStringLiteral("Drums"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(name, "Drums");
}

#ifndef _WIN32
// Qt's dialog; Windows shows the system's own through the host's file-selection plug-in.
TEST_F(EditorPageDialogsTest, TheFileDialogOffersAudioToImportAndAnswersThePickedFilesOrNone) {
    QTemporaryDir folder;
    const std::filesystem::path take = std::filesystem::path(folder.path().toStdU16String()) / "take.wav";
    // The file only has to exist to be picked; nothing here reads its content as audio.
    std::ofstream(take) << "RIFF";
    std::vector<std::vector<std::filesystem::path>> picks;
    const auto pick = [&] {
        dialogs.pickAudioFiles([&](std::vector<std::filesystem::path> files) { picks.push_back(files); });
        return window.findChild<QFileDialog*>();
    };

    QFileDialog* dialog = pick();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Import"));
    EXPECT_EQ(dialog->nameFilters(),
              QStringList{QStringLiteral("Audio (*.wav *.mp3 *.flac *.ogg *.m4a *.aac *.webm)")});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->selectFile(QString::fromStdU16String(take.u16string()));
    // accept() is protected in QFileDialog but public in QDialog, so it is called through the base
    // and still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    QApplication::processEvents();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], std::vector<std::filesystem::path>{take});

    // processEvents leaves deferred deletions pending, so they are sent here; otherwise findChild
    // could return the first dialog again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialog = pick();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // Rejecting answers too, with an empty list, and does so before any further events are run.
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_TRUE(picks[1].empty());
}
#endif

} // namespace
} // namespace vensara
