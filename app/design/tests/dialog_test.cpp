/*
 * Opens dialogs over a shown window and checks how they close and what their continuation
 * receives. A dialog opens without blocking; finish delivers a value, while a dismissal delivers
 * an empty one and can be refused by the dialog's canDismiss function. The fixture records the
 * number of closes and the last value, which lets the tests check that each closing delivers
 * exactly once. Focus and the frame's margins are checked on the same window.
 */
#include "design_system.h"
#include "widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vensara {
namespace {

struct DialogTest : testing::Test {
    QWidget window;
    int closes = 0;
    std::any result;

    DialogTest() {
        window.resize(640, 480);
        window.show();
    }

    DsDialog* open(QList<QWidget*> actions = {}, std::function<bool()> canDismiss = {}) {
        return DsDialog::open(&window,
                              {.title = QStringLiteral("Rename song"),
                               .body = new QLabel(QStringLiteral("Body")),
                               .actions = std::move(actions),
                               .bodyWidth = 300,
                               .canDismiss = std::move(canDismiss)},
                              [this](std::any value) {
                                  // Runs once per closing, with an empty value when the dialog was
                                  // dismissed.
                                  ++closes;
                                  result = std::move(value);
                              });
    }
};

TEST_F(DialogTest, OpensWithoutWaitingAndHandsItsResultToTheContinuation) {
    // Made without a callback at first: the callback needs the dialog's pointer, which exists only
    // after open has returned.
    auto* save = new DsButton(QStringLiteral("SAVE"), nullptr, {.kind = DsButtonKind::accent});
    DsDialog* dialog = open({save});
    // open returned at once: nothing has been delivered yet.
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->hasFooter());
    save->setOnPressed([dialog] { dialog->finish(QStringLiteral("Encore")); });
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_EQ(closes, 1);
    // The cast throws unless the value has exactly this type, so finish has to pass the QString on
    // unconverted.
    EXPECT_EQ(std::any_cast<QString>(result), QStringLiteral("Encore"));
    // The pointer is still read after the dialog closed, so finish must not destroy the dialog at
    // once.
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DialogTest, TabKeepsToTheDialogsFields) {
    // A field of the page under the dialog, where Tab would go if the dialog did not keep the
    // focus.
    auto* below = new QLineEdit(&window);
    below->show();
    auto* body = new QWidget;
    auto* first = new QLineEdit(body);
    auto* second = new QLineEdit(body);
    second->move(0, 40);
    DsDialog* dialog =
        DsDialog::open(&window, {.title = QStringLiteral("Two fields"), .body = body}, nullptr);
    // Keyboard focus moves only within the active window, so it is activated before the first
    // field takes the focus.
    QApplication::setActiveWindow(&window);
    first->setFocus();
    // Five Tabs over two fields pass the last one more than once, so the focus has to wrap around
    // inside the dialog.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QApplication::focusWidget() == first || QApplication::focusWidget() == second);
    }
    // Going backwards must not reach the page's field either.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_NE(QApplication::focusWidget(), below);
    dialog->finish({});
}

TEST_F(DialogTest, FrameKeepsItsDistanceFromTheWindowEdges) {
    DsDialog* dialog = open();
    const QRect frame = dialog->frame()->geometry();
    // The margins are 32 pixels at the sides and 40 above and below.
    EXPECT_GE(frame.left(), 32);
    EXPECT_GE(frame.top(), 40);
    EXPECT_LE(frame.right(), 640 - 32);
    EXPECT_LE(frame.bottom(), 480 - 40);
    window.resize(300, 200);
    QApplication::processEvents();
    // The frame follows a smaller window: at most 300 - 64 = 236 wide and 200 - 80 = 120 high,
    // though the body asks for a width of 300.
    EXPECT_LE(dialog->frame()->width(), 300 - 64);
    EXPECT_LE(dialog->frame()->height(), 200 - 80);
    dialog->finish({});
}

TEST_F(DialogTest, CloseButtonEscapeAndATapOutsideDismissWithoutResult) {
    // The close button, the Escape key and a click at (5, 5), which lies outside the frame because
    // of its margins.
    const std::function<void(DsDialog*)> ways[] = {
        [](DsDialog* d) {
            QTest::mouseClick(d->closeButton(), Qt::LeftButton, {}, d->closeButton()->rect().center());
        },
        [](DsDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](DsDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5)); },
    };
    for (const auto& dismiss : ways) {
        closes = 0;
        // Set to a value beforehand, so that the empty result below proves that the continuation
        // overwrote it.
        result = 1;
        DsDialog* dialog = open();
        // No actions were given, so there is no footer.
        EXPECT_FALSE(dialog->hasFooter());
        dismiss(dialog);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(result.has_value());
    }
}

TEST_F(DialogTest, StaysOpenWhileItsRouteRefusesDismissal) {
    bool busy = true;
    // The function holds busy by reference and is asked at each attempt, so clearing the flag
    // later lets the same dialog close.
    DsDialog* dialog = open({}, [&busy] { return !busy; });
    EXPECT_EQ(dialog->closeButton()->toolTipControl()->text(), QStringLiteral("Close"));
    // A refused dismissal returns false and delivers nothing; Escape is refused in the same way.
    EXPECT_FALSE(dialog->dismiss());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(dialog->isOpen());
    busy = false;
    EXPECT_TRUE(dialog->dismiss());
    EXPECT_EQ(closes, 1);
    // A second close delivers nothing more.
    dialog->finish(3);
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace vensara
