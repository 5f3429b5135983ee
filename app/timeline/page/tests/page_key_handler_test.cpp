#include "page_key_handler.h"

#include "ds_dialog.h"
#include "fake_keyboard_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vensara {
namespace {

using test_support::FakeKeyboardPage;
using Calls = std::vector<std::string>;

// A focusable widget that writes down the keys that reach it.
class KeyLog : public QWidget {
public:
    KeyLog() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> keys;
    int backPresses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    void mousePressEvent(QMouseEvent* event) override { backPresses += event->button() == Qt::BackButton; }
};

// Two pages side by side in one window, each with a field to type in; the first page has taken the keys and a
// key log on it has the focus.
struct PageKeyHandlerTest : testing::Test {
    QWidget window;
    QWidget* firstWidget = new QWidget;
    QWidget* secondWidget = new QWidget;
    KeyLog* log = new KeyLog;
    QLineEdit* line = new QLineEdit;
    FakeKeyboardPage first;
    FakeKeyboardPage second;
    std::shared_ptr<PageKeyHandler> firstHandler = PageKeyHandler::create(*firstWidget, first);
    std::shared_ptr<PageKeyHandler> secondHandler = PageKeyHandler::create(*secondWidget, second);

    PageKeyHandlerTest() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(firstWidget);
        layout->addWidget(secondWidget);
        auto* firstLayout = new QVBoxLayout(firstWidget);
        firstLayout->addWidget(log);
        firstLayout->addWidget(line);
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        firstHandler->takeKeys();
        log->setFocus();
    }
    ~PageKeyHandlerTest() override {
        secondHandler->releaseKeys();
        firstHandler->releaseKeys();
    }

    // A key as the system delivers it: to the window, which hands it to the focus widget.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
};

TEST_F(PageKeyHandlerTest, TakesThePagesKeysBeforeTheFocusedWidgetAndDecidesEachOnce) {
    type(Qt::Key_Space);
    EXPECT_EQ(first.calls, Calls{"play"});
    EXPECT_TRUE(log->keys.empty());

    // A key the page does not handle goes on to the focused widget, asked of the page once on its way through
    // the window, the focus widget and its parents.
    first.calls.clear();
    type(Qt::Key_5);
    type(Qt::Key_Q);
    EXPECT_EQ(first.calls, Calls{"goTo 4"});
    EXPECT_EQ(log->keys, (std::vector<int>{Qt::Key_5, Qt::Key_Q}));

    // Keys sent straight to a widget count as well.
    first.calls.clear();
    QTest::keyClick(log, Qt::Key_Space);
    QTest::keyClick(log, Qt::Key_5);
    EXPECT_EQ(first.calls, (Calls{"play", "goTo 4"}));
}

TEST_F(PageKeyHandlerTest, TextFieldsAndWhatLiesInThemKeepTheirKeysButEscapeLeavesLiveMode) {
    auto* plain = new QPlainTextEdit;
    auto* spin = new QSpinBox;
    auto* combo = new QComboBox;
    combo->setEditable(true);
    auto* readOnly = new QLineEdit;
    readOnly->setReadOnly(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{plain, spin, combo, readOnly}) {
        firstWidget->layout()->addWidget(widget);
    }
    // A focusable control of its own inside a field, as a button in it.
    auto* inside = new KeyLog;
    inside->setParent(plain);
    inside->show();
    QApplication::processEvents();

    struct FieldCase {
        const char* name;
        QWidget* focus;
        bool types;
    };
    for (const FieldCase& c :
         {FieldCase{"line edit", line, true}, FieldCase{"plain text", plain, true},
          FieldCase{"spin box", spin, true}, FieldCase{"editable combo box", combo, true},
          FieldCase{"inside a field", inside, true}, FieldCase{"read-only line edit", readOnly, false}}) {
        SCOPED_TRACE(c.name);
        first.calls.clear();
        c.focus->setFocus();
        type(Qt::Key_1);
        type(Qt::Key_Space);
        type(Qt::Key_M);
        EXPECT_EQ(first.calls, c.types ? Calls{} : (Calls{"goTo 0", "play", "addMarker"}));
    }
    EXPECT_EQ(line->text(), "1 m");
    EXPECT_EQ(plain->toPlainText(), "1 m");

    line->setFocus();
    first.calls.clear();
    first.live = true;
    type(Qt::Key_Escape);
    EXPECT_EQ(first.calls, Calls{"leaveLiveMode"});
}

TEST_F(PageKeyHandlerTest, TheSystemsBackRequestsLeaveThePageShownAndPassBehindTheLibrary) {
    const auto requestBack = [this] {
        type(Qt::Key_Left, Qt::AltModifier);
        type(Qt::Key_Back);
        QTest::mouseClick(log, Qt::BackButton);
    };
    // The Alt key's own press is no request.
    const auto requests = [this] {
        std::vector<int> keys = log->keys;
        std::erase(keys, Qt::Key_Alt);
        return keys;
    };
    requestBack();
    EXPECT_EQ(first.calls, (Calls{"leave", "leave", "leave"}));
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(log->backPresses, 0);

    first.calls.clear();
    first.shown = false;
    requestBack();
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(requests(), (std::vector<int>{Qt::Key_Left, Qt::Key_Back}));
    EXPECT_EQ(log->backPresses, 1);
}

TEST_F(PageKeyHandlerTest, ADialogOverThePageTakesEveryKeyEscapeIncluded) {
    first.live = true;
    bool dismissed = false;
    DsDialog::open(firstWidget, {.title = "Rename", .body = new QLabel("body")},
                   [&](const std::any& result) { dismissed = !result.has_value(); });
    type(Qt::Key_Space);
    type(Qt::Key_M);
    type(Qt::Key_Escape);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(first.live);

    // Once it is gone the keys are the page's again.
    QApplication::processEvents();
    type(Qt::Key_Escape);
    EXPECT_EQ(first.calls, Calls{"leaveLiveMode"});
}

TEST_F(PageKeyHandlerTest, AnotherWindowOverThePageTakesTheKeysAndAPageNotOnScreenPassesThem) {
    QDialog modal(&window);
    modal.setModal(true);
    modal.show();
    QApplication::processEvents();
    QTest::keyClick(log, Qt::Key_Space);
    modal.hide();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QTest::keyClick(log, Qt::Key_Space);
    other.hide();
    EXPECT_TRUE(first.calls.empty());

    // With no window of Qt's active (a window held inside one of the system's), a page whose widget is in no
    // window on screen passes the key to the page before it, which takes it.
    QApplication::setActiveWindow(nullptr);
    QWidget outOfSight;
    FakeKeyboardPage unseen;
    const std::shared_ptr<PageKeyHandler> unseenHandler = PageKeyHandler::create(outOfSight, unseen);
    unseenHandler->takeKeys();
    QTest::keyClick(log, Qt::Key_Space);
    unseenHandler->releaseKeys();
    EXPECT_TRUE(unseen.calls.empty());
    EXPECT_EQ(first.calls, Calls{"play"});
}

TEST_F(PageKeyHandlerTest, TheNewestPageHandsWhatItDoesNotHandleToTheOneBeforeAndReleasingPutsThatBack) {
    second.answers.jumpPoints = 0;
    secondHandler->takeKeys();
    type(Qt::Key_2);
    EXPECT_EQ(second.calls, Calls{"goTo 1"});
    EXPECT_EQ(first.calls, Calls{"goTo 1"});
    EXPECT_TRUE(log->keys.empty());

    // A key neither page handles is asked of each once and reaches the focused widget.
    second.calls.clear();
    first.calls.clear();
    first.answers.jumpPoints = 0;
    type(Qt::Key_3);
    EXPECT_EQ(second.calls, Calls{"goTo 2"});
    EXPECT_EQ(first.calls, Calls{"goTo 2"});
    EXPECT_EQ(log->keys, std::vector<int>{Qt::Key_3});

    second.calls.clear();
    first.calls.clear();
    secondHandler->releaseKeys();
    type(Qt::Key_Space);
    EXPECT_TRUE(second.calls.empty());
    EXPECT_EQ(first.calls, Calls{"play"});
}

TEST_F(PageKeyHandlerTest, ANewPageKeepsItsHandlerWhenTheOldOneIsReleasedAndAGonePagePassesEverythingOn) {
    second.answers.jumpPoints = 0;
    secondHandler->takeKeys();
    firstHandler->releaseKeys();
    type(Qt::Key_Space);
    type(Qt::Key_2);
    EXPECT_EQ(second.calls, (Calls{"play", "goTo 1"}));
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(log->keys, std::vector<int>{Qt::Key_2});

    second.calls.clear();
    secondHandler->releaseKeys();
    type(Qt::Key_Space);
    EXPECT_TRUE(second.calls.empty());
    EXPECT_EQ(log->keys, (std::vector<int>{Qt::Key_2, Qt::Key_Space}));
}

TEST_F(PageKeyHandlerTest, ReleasingAHandlerNoLongerInstalledPutsNothingBack) {
    FakeKeyboardPage third;
    third.answers.jumpPoints = 0;
    const std::shared_ptr<PageKeyHandler> thirdHandler = PageKeyHandler::create(*secondWidget, third);
    secondHandler->takeKeys();
    thirdHandler->takeKeys();
    secondHandler->releaseKeys();
    // The second page forgot the first, and the first is not installed again beside the third.
    type(Qt::Key_2);
    EXPECT_EQ(third.calls, Calls{"goTo 1"});
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(log->keys, std::vector<int>{Qt::Key_2});
    thirdHandler->releaseKeys();
}

} // namespace
} // namespace vensara
