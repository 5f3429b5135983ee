/*
 * Drives the form's text fields, drop-downs, switch tiles and dialog fitting with simulated keys,
 * clicks, pastes and wheel events, then checks their state, callbacks and drawn pixels. The tests
 * share a fixture that shows an active window holding one form, to which each test adds its
 * fields. Layout and popups settle only when events are processed, so tests that click by position
 * or measure sizes process events first. The pictures of the popups go to the screenshots folder.
 */
#include "design_system.h"
#include "ds_form_fields.h"
#include "widget_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <utility>

namespace vensara {
namespace {

struct FormFields : testing::Test {
    QWidget window;
    // Declared after window because its initialiser takes the window's address. As a child of the
    // window, the form is deleted along with it.
    DsForm* form = new DsForm(&window);

    FormFields() {
        (new QVBoxLayout(&window))->addWidget(form);
        window.resize(400, 600);
        window.show();
        // Keyboard focus belongs to the active window, so without this the checks on focus and
        // floating labels would depend on the desktop's choice of window.
        QApplication::setActiveWindow(&window);
    }

    // Fields made in one test all land in the same form, so form->validate() goes over them
    // together.
    DsTextField* field(const QString& text, DsTextFieldOptions options) {
        auto* made = new DsTextField(text, std::move(options));
        form->add(made);
        return made;
    }
};

// Builds a validator that returns the message as the error for a blank text, and nullopt for a
// valid one. Blank includes a text of spaces only, because it is trimmed for the check. The
// message is captured by copy, so the validator may outlive the argument.
DsFieldValidator notBlank(const QString& message) {
    return [message](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) {
            return message;
        }
        return std::nullopt;
    };
}

TEST_F(FormFields, TheLabelFloatsOnceTheFieldHasFocusOrTextAndTheHintShowsOnlyThen) {
    DsTextField* empty = field({}, {.label = QStringLiteral("Title"), .hint = QStringLiteral("MIDI event")});
    DsTextField* filled = field(QStringLiteral("Intro"), {.label = QStringLiteral("Name")});
    EXPECT_FALSE(empty->isLabelFloating());
    EXPECT_EQ(empty->lineEdit()->placeholderText(), QString());
    EXPECT_TRUE(filled->isLabelFloating());
    // Focus alone has to float the label here, since the field's text is still empty; the hint
    // then appears as the placeholder.
    empty->editor()->setFocus();
    EXPECT_TRUE(empty->isLabelFloating());
    EXPECT_EQ(empty->lineEdit()->placeholderText(), QStringLiteral("MIDI event"));
    // The selection of the opening text follows fieldFor.
    EXPECT_EQ(filled->lineEdit()->selectedText(), QStringLiteral("Intro"));
    // With selectAll off nothing is selected and the caret stands after the fifth and last
    // character.
    DsTextField* caretAtEnd =
        field(QStringLiteral("Intro"), {.label = QStringLiteral("Note"), .selectAll = false});
    EXPECT_EQ(caretAtEnd->lineEdit()->selectedText(), QString());
    EXPECT_EQ(caretAtEnd->lineEdit()->cursorPosition(), 5);
}

TEST_F(FormFields, AMultiLineFieldRefusesWhatGoesPastItsLimit) {
    DsTextField* lines =
        field({}, {.label = QStringLiteral("Line"), .maxLength = 10, .minLines = 2, .maxLines = 4});
    ASSERT_TRUE(lines->isMultiLine());
    QTest::keyClicks(lines->editor(), QStringLiteral("abcdefgh"));
    QTest::keyClick(lines->editor(), Qt::Key_Return);
    QTest::keyClicks(lines->editor(), QStringLiteral("xyz"));
    // The line break counts towards the limit: eight letters, the break and "x" make ten, so "y"
    // and "z" are refused.
    EXPECT_EQ(lines->text(), QStringLiteral("abcdefgh\nx"));
    EXPECT_EQ(lines->counterText(), QStringLiteral("10/10"));

    // A paste in the middle keeps what fits and the text after it.
    lines->setText(QStringLiteral("ab"));
    QTextCursor cursor = lines->textEdit()->textCursor();
    // Puts the caret between "a" and "b". Those two characters leave room for 10 - 2 = 8, so the
    // paste is cut to "01234567" and "b" stays behind it.
    cursor.setPosition(1);
    lines->textEdit()->setTextCursor(cursor);
    QApplication::clipboard()->setText(QStringLiteral("0123456789"));
    lines->textEdit()->paste();
    EXPECT_EQ(lines->text(), QStringLiteral("a01234567b"));

    // A longer text that the field is given stays whole; typing cannot lengthen it.
    lines->setText(QStringLiteral("0123456789AB"));
    // Moves the caret behind the twelve characters, so that an accepted "x" would show at the end.
    lines->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(lines->editor(), QStringLiteral("x"));
    EXPECT_EQ(lines->text(), QStringLiteral("0123456789AB"));
}

TEST_F(FormFields, APasteKeepsWhatTheLimitLeaves) {
    // Each case opens a field with a text, selects from … to and pastes. Equal ends mean a bare
    // caret, and lines decides between the one-line and the multi-line editor.
    struct Case {
        const char* name;
        int lines;
        QString opening;
        int from; // the selection that the paste replaces, from … to
        int to;
        QString pasted;
        QString kept;
    };
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // two code units
    // A replaced selection frees its room: "abcdef" without "cd" keeps four characters, so six of
    // the pasted ones fit. In the smiley cases nine digits leave one code unit free, and as the
    // smiley needs two it is dropped whole.
    const Case cases[] = {
        {"empty multi-line", 2, {}, 0, 0, QStringLiteral("0123456789AB"), QStringLiteral("0123456789")},
        {"multi-line with lines",
         2,
         {},
         0,
         0,
         QStringLiteral("0123\n56789AB"),
         QStringLiteral("0123\n56789")},
        {"multi-line over a selection", 2, QStringLiteral("abcdef"), 2, 4, QStringLiteral("0123456789"),
         QStringLiteral("ab012345ef")},
        {"empty one-line", 1, {}, 0, 0, QStringLiteral("0123456789AB"), QStringLiteral("0123456789")},
        {"one-line in the middle", 1, QStringLiteral("ab"), 1, 1, QStringLiteral("0123456789"),
         QStringLiteral("a01234567b")},
        {"one-line over a selection", 1, QStringLiteral("abcdef"), 2, 4, QStringLiteral("0123456789"),
         QStringLiteral("ab012345ef")},
        {"one-line, never half a character",
         1,
         {},
         0,
         0,
         QStringLiteral("012345678") + smiley,
         QStringLiteral("012345678")},
        {"multi-line, never half a character",
         2,
         {},
         0,
         0,
         QStringLiteral("012345678") + smiley,
         QStringLiteral("012345678")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Equal minimum and maximum of 1 give a one-line field, while 2 to 4 lines give a
        // multi-line one. The fields of earlier cases stay in the form, so each case works through
        // its own pointer f.
        DsTextField* f = field(c.opening, {.label = QStringLiteral("Line"),
                                           .maxLength = 10,
                                           .minLines = c.lines,
                                           .maxLines = c.lines == 1 ? 1 : 4,
                                           .selectAll = false});
        f->editor()->setFocus();
        QApplication::clipboard()->setText(c.pasted);
        if (f->isMultiLine()) {
            QTextCursor cursor = f->textEdit()->textCursor();
            cursor.setPosition(c.from);
            // KeepAnchor leaves the other end at from, which turns the caret move into a
            // selection.
            cursor.setPosition(c.to, QTextCursor::KeepAnchor);
            f->textEdit()->setTextCursor(cursor);
            f->textEdit()->paste();
        } else {
            f->lineEdit()->setCursorPosition(c.from);
            if (c.to > c.from) {
                // QLineEdit takes a start and a length instead of two ends: 2 to 4 becomes start
                // 2, length 2.
                f->lineEdit()->setSelection(c.from, c.to - c.from);
            }
            f->lineEdit()->paste();
        }
        EXPECT_EQ(f->text(), c.kept);
        // The counter counts code units, as size() does, so the smiley cases end at 9/10.
        EXPECT_EQ(f->counterText(), QStringLiteral("%1/10").arg(c.kept.size()));
    }
}

TEST_F(FormFields, SubmittingShowsEachMessageAndSkipsHiddenFields) {
    DsTextField* name =
        field({}, {.label = QStringLiteral("Name"), .validator = notBlank(QStringLiteral("Enter a name"))});
    DsTextField* hidden =
        field({}, {.label = QStringLiteral("Tempo"), .validator = notBlank(QStringLiteral("20 to 300"))});
    // The hidden field is as blank as the visible one, so its missing error can only come from
    // being skipped.
    hidden->hide();
    EXPECT_FALSE(form->validate());
    EXPECT_EQ(name->error(), QStringLiteral("Enter a name"));
    EXPECT_EQ(name->supportText(), QStringLiteral("Enter a name"));
    EXPECT_EQ(hidden->error(), std::nullopt);
    // A failed validation leaves the focus in the field that has the message, ready for typing.
    EXPECT_TRUE(name->editor()->hasFocus());
    // Typing does not validate; the next submission clears the message.
    QTest::keyClicks(name->editor(), QStringLiteral("Verse"));
    EXPECT_EQ(name->error(), QStringLiteral("Enter a name"));
    EXPECT_TRUE(form->validate());
    EXPECT_EQ(name->error(), std::nullopt);
}

// Return submits a one-line field, whereas in a multi-line field the same key adds a line break.
TEST_F(FormFields, AOneLineFieldReportsEnter) {
    DsTextField* name = field({}, {.label = QStringLiteral("Name")});
    int submitted = 0;
    QObject::connect(name, &DsTextField::submitted, [&submitted] { ++submitted; });
    QTest::keyClick(name->editor(), Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
}

TEST_F(FormFields, DropDownsAndSwitchTilesReportTheirChoice) {
    std::vector<int> chosen;
    auto* list =
        new DsDropDown(QStringLiteral("Count"), {QStringLiteral("4 beats"), QStringLiteral("8 beats")}, 1,
                       [&chosen](int index) { chosen.push_back(index); });
    form->add(list);
    EXPECT_EQ(list->currentIndex(), 1);
    list->choose(0);
    // Choosing the current entry again is not reported, and neither was the opening index 1, so
    // the callback has run once in all.
    list->choose(0);
    EXPECT_EQ(chosen, std::vector<int>{0});

    std::vector<bool> states;
    auto* tile = new DsSwitchTile(QStringLiteral("Click on"), QStringLiteral("From here"), QIcon(), true,
                                  [&states](bool on) { states.push_back(on); });
    form->add(tile);
    // Lays the tile out first, because mouseClick aims at the middle of the widget as it is sized
    // at that moment.
    QApplication::processEvents();
    QTest::mouseClick(tile, Qt::LeftButton);
    tile->setFocus();
    QTest::keyClick(tile, ' ');
    // The tile starts on: the click turns it off and the space bar turns it on again, which also
    // leaves it on for the colour check that follows.
    EXPECT_EQ(states, (std::vector<bool>{false, true}));

    // A disabled tile refuses taps and is drawn faded, its switch no longer in the full "on" green.
    const QPointF track(tile->width() - 14 - 36 + 5, tile->height() / 2.0);
    EXPECT_TRUE(near(pixelAt(grabImage(*tile), track), QColor(ds::kSwitchTrackOn)));
    tile->setEnabled(false);
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(states.size(), 2u);
    // Reads the same point as before disabling, and the refused click left the tile on, so only
    // the fading can have changed the colour.
    EXPECT_FALSE(near(pixelAt(grabImage(*tile), track), QColor(ds::kSwitchTrackOn)));
}

TEST_F(FormFields, AWheelOverADropDownChangesNothingAndGoesOnToWhatHoldsIt) {
    std::vector<int> chosen;
    // Starts at the middle of three entries, so that a notch in either direction would have an
    // entry to move to.
    auto* list = new DsDropDown(QStringLiteral("Metre"),
                                {QStringLiteral("3/4"), QStringLiteral("4/4"), QStringLiteral("5/4")}, 1,
                                [&chosen](int index) { chosen.push_back(index); });
    form->add(list);
    QApplication::processEvents();
    QComboBox* combo = list->comboBox();
    // The round without focus has to come first, because the focus set in the second one is not
    // taken away again.
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "with the focus" : "without the focus");
        if (focused) {
            combo->setFocus();
        }
        for (const int notch : {-120, 120}) {
            const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
            QWheelEvent wheel(at, combo->mapToGlobal(at), {}, QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Sent directly rather than posted, so the event is still at hand afterwards and its
            // accepted flag can be read.
            QApplication::sendEvent(combo, &wheel);
            // Left unaccepted, the system's wheel event goes on to the scroll area or panel around.
            EXPECT_FALSE(wheel.isAccepted());
            EXPECT_EQ(list->currentIndex(), 1);
        }
    }
    EXPECT_EQ(chosen, std::vector<int>{});

    // The keyboard still chooses while the list has the focus.
    QTest::keyClick(combo, Qt::Key_Down);
    // One step down from index 1, which the wheel left alone, gives 2. This shows that the list
    // still reacts to input that it should follow.
    EXPECT_EQ(chosen, std::vector<int>{2});
}

// The list a drop-down opens and a menu are windows of their own, whose fonts some platforms' themes choose
// by class (Windows gives them its dialog font, which Wine draws in a serif face) unless the theme's reaches
// them.
TEST_F(FormFields, ADropDownsListAndAMenuShowTheInterfaceFace) {
    auto* list =
        new DsDropDown(QStringLiteral("Metre"), {QStringLiteral("3/4"), QStringLiteral("4/4")}, 1, {});
    form->add(list);
    QApplication::processEvents();
    QComboBox* combo = list->comboBox();
    combo->showPopup();
    // Lives on the stack although the window is its parent: it is destroyed when the test body
    // ends, before the window, and so is not deleted a second time.
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Rename"));
    // Returns at once, where exec() would wait for a choice, so the menu and the list can be
    // looked at together.
    menu.popup(window.mapToGlobal(QPoint(20, 20)));
    QApplication::processEvents();
    // Each name serves as the trace of a failure and as the file name of the picture.
    const std::pair<const char*, QWidget*> popups[] = {{"drop_down_list_open", combo->view()},
                                                       {"menu_open", &menu}};
    for (const auto& [name, popup] : popups) {
        SCOPED_TRACE(name);
        EXPECT_EQ(popup->font().family().toStdString(), ds::kInterfaceFamily.toStdString());
        // Grabs the whole popup window, because the combo box's view is only a part of the window
        // that opens.
        EXPECT_TRUE(popup->window()->grab().save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") +
                                                 QLatin1String(name) + QStringLiteral(".png")));
    }
    combo->hidePopup();
    menu.close();
}

TEST_F(FormFields, ADialogFitsItsFormAsTheFormGrows) {
    QWidget host;
    host.resize(600, 700);
    host.show();
    auto* grown = new DsForm;
    grown->add(new DsTextField({}, {.label = QStringLiteral("Name")}));
    DsDialog* dialog =
        DsDialog::open(&host, {.title = QStringLiteral("Grows"), .body = grown, .bodyWidth = 300}, nullptr);
    QApplication::processEvents();
    // Taken after the events are processed, so that it is the height fitted to one field and not
    // one from before the layout.
    const int before = dialog->frame()->height();
    for (int i = 0; i < 3; ++i) {
        grown->add(new DsTextField({}, {.label = QStringLiteral("More")}));
    }
    QApplication::processEvents();
    // Three more fields have to add over 100 px together, about 34 px each, which a mere change of
    // spacing would not reach.
    EXPECT_GT(dialog->frame()->height(), before + 100);
    dialog->finish({});
}

} // namespace
} // namespace vensara
