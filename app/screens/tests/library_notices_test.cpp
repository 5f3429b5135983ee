// The notices: one at a time at the bottom centre, replaced by a newer one, gone after their time, and never
// in the pointer's way.
#include "design_system.h"
#include "library_notices.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace vensara {
namespace {

using std::chrono::milliseconds;

struct Notices : testing::Test {
    QWidget screen;
    DsButton* under = new DsButton(
        QStringLiteral("UNDER"), [this] { ++pressed; }, {}, &screen);
    LibraryNotices notices{&screen};
    int pressed = 0;

    Notices() {
        screen.resize(800, 600);
        under->setGeometry(0, 500, 800, 100);
        screen.show();
    }
};

TEST_F(Notices, ANewerNoticeReplacesTheShownOneAndGoesAfterItsTime) {
    EXPECT_FALSE(notices.isShowingNotice());
    EXPECT_EQ(notices.text(), QString());

    notices.show({.text = "Wait for the current song to finish loading.", .shownFor = milliseconds(10000)});
    EXPECT_TRUE(notices.isShowingNotice());
    EXPECT_TRUE(notices.isVisible());
    EXPECT_EQ(notices.text(), QStringLiteral("Wait for the current song to finish loading."));

    notices.show({.text = "Could not save your changes: Bad state: locked", .shownFor = milliseconds(60)});
    EXPECT_EQ(notices.text(), QStringLiteral("Could not save your changes: Bad state: locked"));
    QTest::qWait(30);
    EXPECT_TRUE(notices.isShowingNotice());
    // The first one's ten seconds do not keep the second up.
    QTRY_VERIFY_WITH_TIMEOUT(!notices.isVisible(), 1000);
    EXPECT_FALSE(notices.isShowingNotice());
    EXPECT_EQ(notices.text(), QString());
}

TEST_F(Notices, FloatsAtTheBottomCentreAndLetsThePointerThrough) {
    notices.show({.text = "Exported \u201CEncore\u201D.", .shownFor = std::nullopt});
    const QRect shown = notices.geometry();
    EXPECT_NEAR(shown.center().x(), 400, 1);
    EXPECT_EQ(shown.bottom(), 600 - LibraryNotices::kMargin - 1);
    EXPECT_LE(shown.width(), LibraryNotices::kMaxWidth);
    EXPECT_EQ(screen.childAt(shown.center()), under);

    screen.resize(300, 400);
    EXPECT_NEAR(notices.geometry().center().x(), 150, 1);
    EXPECT_LE(notices.width(), 300 - 2 * LibraryNotices::kMargin);
    EXPECT_EQ(notices.geometry().bottom(), 400 - LibraryNotices::kMargin - 1);

    // A long text wraps within the width rather than running off it.
    notices.show({.text = std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z'),
                  .shownFor = std::nullopt});
    EXPECT_LE(notices.width(), 300 - 2 * LibraryNotices::kMargin);
    EXPECT_GT(notices.height(), 40);
}

TEST_F(Notices, WithoutATimeItStaysTheDefaultTime) {
    EXPECT_EQ(LibraryNotices::kDefaultTime, milliseconds(4000));
    notices.show({.text = "Imported \u201CEncore\u201D.", .shownFor = std::nullopt});
    QTest::qWait(200);
    EXPECT_TRUE(notices.isShowingNotice());
}

} // namespace
} // namespace vensara
