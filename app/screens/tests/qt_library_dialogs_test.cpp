// The library's dialogs over Qt: names and paths reach the continuations as UTF-8 and file paths, and the
// file dialogs offer the package extensions without a nested event loop.
#include "dialog_window.h"
#include "ds_dialog.h"
#include "ds_form_fields.h"
#include "qt_library_dialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
// Qt for Windows is built without its own file dialog: Windows shows the system's.
#include <QFileDialog>
#endif

namespace vensara {
namespace {

namespace fs = std::filesystem;

struct QtLibraryDialogsTest : DialogWindow {
    QtLibraryDialogs dialogs{&window};
    QTemporaryDir dir;

    QtLibraryDialogsTest()
        : DialogWindow(QSize(900, 640)) {}

#ifndef _WIN32
    QFileDialog* fileDialog() const {
        return window.findChild<QFileDialog*>();
    }
#endif
};

TEST_F(QtLibraryDialogsTest, TheNameComesBackTrimmedAsUtf8) {
    std::optional<std::optional<std::string>> answer;
    dialogs.askName("Rename song", "Caf\u00E9 \u201CIntro\u201D",
                    [&](std::optional<std::string> name) { answer = std::move(name); });
    auto* field = window.findChild<DsTextField*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Caf\u00E9 \u201CIntro\u201D"));
    QTest::keyClicks(field->editor(), QStringLiteral("  \u00DCber Song "));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(answer, std::optional<std::string>("\u00DCber Song"));
}

#ifndef _WIN32
// Qt's dialog; Windows shows the system's own through the host's file-selection plug-in.
TEST_F(QtLibraryDialogsTest, FileDialogsOfferThePackagesAndGiveTheChosenPath) {
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("\u00C9t\u00E9.luntsong"));
    std::ofstream(fs::path(existing.toStdU16String())) << "package";
    struct Case {
        const char* name;
        std::function<void(std::function<void(std::optional<fs::path>)>)> open;
        QStringList filters;
        QFileDialog::AcceptMode mode;
        QString shownName;
        QString chosen; // the empty text: cancelled
    };
    const std::vector<Case> cases = {
        {"save",
         [&](auto done) { dialogs.saveLocation("Intro Song.vnt", std::move(done)); },
         {QStringLiteral("Vensara song (*.vnt)")},
         QFileDialog::AcceptSave,
         QStringLiteral("Intro Song.vnt"),
         dir.filePath(QStringLiteral("Intro Song.vnt"))},
        {"save, cancelled",
         [&](auto done) { dialogs.saveLocation("Intro Song.vnt", std::move(done)); },
         {QStringLiteral("Vensara song (*.vnt)")},
         QFileDialog::AcceptSave,
         QStringLiteral("Intro Song.vnt"),
         QString()},
        {"open",
         [&](auto done) { dialogs.openPackage(std::move(done)); },
         {QStringLiteral("Vensara song (*.vnt *.luntsong)")},
         QFileDialog::AcceptOpen,
         QString(),
         existing},
        {"open, cancelled",
         [&](auto done) { dialogs.openPackage(std::move(done)); },
         {QStringLiteral("Vensara song (*.vnt *.luntsong)")},
         QFileDialog::AcceptOpen,
         QString(),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int answers = 0;
        std::optional<fs::path> answer;
        c.open([&](std::optional<fs::path> path) {
            ++answers;
            answer = std::move(path);
        });
        QFileDialog* dialog = fileDialog();
        ASSERT_NE(dialog, nullptr);
        // Open without a nested event loop: the call came back with the dialog up.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(answers, 0);
        EXPECT_EQ(dialog->nameFilters(), c.filters);
        EXPECT_EQ(dialog->acceptMode(), c.mode);
        if (c.mode == QFileDialog::AcceptSave) {
            EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), c.shownName);
            EXPECT_TRUE(
                dialog->grab().save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/library_save_dialog.png")));
        }
        if (c.chosen.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setDirectory(dir.path());
            dialog->selectFile(c.chosen);
            static_cast<QDialog*>(dialog)->accept(); // the file dialog's own check of the name
        }
        EXPECT_EQ(answers, 1);
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(answer, std::nullopt);
        } else {
            EXPECT_EQ(answer, fs::path(c.chosen.toStdU16String()));
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(fileDialog(), nullptr);
    }
}
#endif

} // namespace
} // namespace vensara
