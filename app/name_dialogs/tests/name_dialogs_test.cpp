/*
 * Drives both dialogs with simulated keys and clicks and checks what reaches their continuations.
 * The fixture counts the closes and keeps the last answer, so a test can tell an answer that
 * arrived from a value that was there before. Each dialog opens over the fixture's window.
 */
#include "dialog_window.h"
#include "ds_dialog.h"
#include "ds_form_fields.h"
#include "name_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vensara {
namespace {

struct NameDialogs : DialogWindow {
    int closes = 0;
    std::optional<QString> name;
    // Starts as true so that the first dismissal has to change it to false to pass.
    bool confirmed = true;

    NameDialogs()
        : DialogWindow(QSize(640, 420)) {}

    DsDialog* openName(const QString& initial = {}) {
        return nameDialog(
            &window, QStringLiteral("Rename song"),
            [this](std::optional<QString> value) {
                ++closes;
                name = std::move(value);
            },
            initial);
    }

    static DsTextField* fieldOf(DsDialog* dialog) { return dialog->findChild<DsTextField*>(); }
};

TEST_F(NameDialogs, StartsWithTheInitialNameSelectedSoThatTypingReplacesIt) {
    DsDialog* dialog = openName(QStringLiteral("Encore"));
    QLineEdit* edit = fieldOf(dialog)->lineEdit();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Encore"));
    screenshot(QStringLiteral("name_dialog"));
    // The selected "Encore" is replaced by the typed text, and the blanks around "Finale" are
    // trimmed before it reaches the continuation.
    QTest::keyClicks(edit, QStringLiteral("  Finale "));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(name, QStringLiteral("Finale"));
}

TEST_F(NameDialogs, RefusesBlanksAndTakesAtMostEightyCharacters) {
    DsDialog* dialog = openName();
    DsTextField* field = fieldOf(dialog);
    EXPECT_EQ(field->text(), QString());
    QTest::keyClicks(field->editor(), QStringLiteral("   "));
    // Save is taken to be the last button among the children; a button that came after it would be
    // clicked instead.
    DsButton* save = dialog->findChildren<DsButton*>().last();
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    // A refused name leaves the dialog open, so the continuation has not run.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(field->error(), QStringLiteral("Enter a name"));
    screenshot(QStringLiteral("name_dialog_errors"));

    // The three blanks typed before still count towards the limit of 80, so only 77 of the 90
    // letters fit. Trimming then removes the blanks and leaves 77.
    QTest::keyClicks(field->editor(), QString(90, QLatin1Char('x')));
    EXPECT_EQ(field->text().size(), 80);
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(name, QString(77, QLatin1Char('x')));
}

TEST_F(NameDialogs, DismissingGivesNone) {
    DsDialog* dialog = openName(QStringLiteral("Encore"));
    QTest::keyClick(fieldOf(dialog)->editor(), Qt::Key_Escape);
    // `name` is none from the start, so the count is what proves that the continuation ran.
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(name, std::nullopt);
}

TEST_F(NameDialogs, TheDeleteConfirmationAnswersYesOnlyForDelete) {
    const auto open = [this] {
        return confirmDelete(&window, QStringLiteral("Delete song"),
                             QStringLiteral("Delete \u201CEncore\u201D?"), [this](bool yes) {
                                 ++closes;
                                 confirmed = yes;
                             });
    };
    const auto button = [](DsDialog* dialog, DsButtonKind kind) {
        for (DsButton* b : dialog->findChildren<DsButton*>()) {
            // Passing over the dialog's own close button makes the search for the normal kind end
            // at Cancel.
            if (b != dialog->closeButton() && b->options().kind == kind) {
                return b;
            }
        }
        return static_cast<DsButton*>(nullptr);
    };
    DsDialog* dialog = open();
    screenshot(QStringLiteral("confirm_delete"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(confirmed);

    dialog = open();
    DsButton* cancel = button(dialog, DsButtonKind::normal);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    // `confirmed` is already false from the Escape above; the count going from 1 to 2 shows that
    // Cancel answered too.
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(confirmed);

    dialog = open();
    DsButton* remove = button(dialog, DsButtonKind::danger);
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    EXPECT_EQ(closes, 3);
    EXPECT_TRUE(confirmed);
}

} // namespace
} // namespace vensara
