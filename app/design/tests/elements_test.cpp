#include "design_system.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace vensara {
namespace {

TEST(DsTheme, LoadsTheFontsOfTheAssetsFolder) {
    EXPECT_EQ(QFontInfo(dsFont(12)).family(), QStringLiteral("Rubik"));
    EXPECT_EQ(QFontInfo(dsMonoFont(11)).family(), QStringLiteral("Ubuntu Mono"));
    EXPECT_EQ(QFontInfo(dsSegmentFont(18)).family(), QStringLiteral("DSEG7 Classic"));
}

TEST(DsTheme, ReportsWhatTheAssetsFolderLacks) {
    auto& app = *qApp;
    const QStringList failed = installDsTheme(app, QStringLiteral("/nonexistent/assets"));
    EXPECT_EQ(
        failed,
        (QStringList{QStringLiteral("/nonexistent/assets/fonts"),
                     QStringLiteral("/nonexistent/assets/packages/vensara_live/assets/brand/vensara.svg")}));
    EXPECT_TRUE(installDsTheme(app, QStringLiteral(VENSARA_ASSETS_DIR)).isEmpty());
    EXPECT_EQ(dsAssetsFolder(), QStringLiteral(VENSARA_ASSETS_DIR));
}

TEST(FieldFor, SelectsTheWholeTextOrPutsTheCaretAtTheEnd) {
    std::unique_ptr<QLineEdit> all(fieldFor(QStringLiteral("Marker")));
    EXPECT_EQ(all->selectedText(), QStringLiteral("Marker"));
    std::unique_ptr<QLineEdit> caret(fieldFor(QStringLiteral("Marker"), false));
    EXPECT_FALSE(caret->hasSelectedText());
    EXPECT_EQ(caret->cursorPosition(), 6);
    std::unique_ptr<QLineEdit> empty(fieldFor(QString()));
    EXPECT_EQ(empty->cursorPosition(), 0);
    EXPECT_FALSE(empty->hasSelectedText());
}

TEST(DsLed, LitLampIsFilledWithItsColourAndUnlitIsDark) {
    QWidget window;
    window.resize(40, 40);
    auto* lamp = new DsLed(QColor(0xFF83D17E), true, 8, &window);
    lamp->move(16, 16);
    window.show();
    EXPECT_EQ(pixelAt(grabImage(*lamp), {4, 4}), QColor(0xFF83D17E));
    lamp->setLit(false);
    EXPECT_EQ(pixelAt(grabImage(*lamp), {4, 4}), QColor(0xFF202226));
}

TEST(DsLcd, WideMainTextScalesDownWithItsGhostAndNeverUp) {
    DsLcd lcd(QStringLiteral("01:23.456"), QStringLiteral("120 BPM"), QStringLiteral("4/4"));
    EXPECT_EQ(lcd.size(), QSize(186, 40));
    EXPECT_DOUBLE_EQ(lcd.mainScale(), 1.0);
    EXPECT_DOUBLE_EQ(lcd.smallScale(), 1.0);
    lcd.setTexts(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_DOUBLE_EQ(lcd.mainScale(), 1.0);
    lcd.setTexts(QStringLiteral("888:88:88.888"), QStringLiteral("a rather long tempo text"), QString());
    EXPECT_LT(lcd.mainScale(), 1.0);
    EXPECT_LT(lcd.smallScale(), 1.0);
    // The unlit segments show where no digit is lit: the ghost's pixels are faintly green.
    lcd.setTexts(QString(), QString(), QString());
    const QImage blank = grabImage(lcd);
    bool ghost = false;
    for (int x = 10; x < 90 && !ghost; ++x) {
        for (int y = 8; y < 32 && !ghost; ++y) {
            const QColor c = blank.pixelColor(x, y);
            ghost = c.green() > 0x30 && c.green() > c.red() + 0x10;
        }
    }
    EXPECT_TRUE(ghost);
}

TEST(DsSection, UpperCasesItsTitleAndKeepsItsDescription) {
    DsSection section(QStringLiteral("Audio input"), new QLabel(QStringLiteral("x")),
                      QStringLiteral("Choose the input for recordings."));
    EXPECT_EQ(section.shownTitle(), QStringLiteral("AUDIO INPUT"));
    EXPECT_EQ(section.shownDescription(), QStringLiteral("Choose the input for recordings."));
}

TEST(DsPanelHeader, CutsALongTitleWithAnEllipsis) {
    DsPanelHeader header(QStringLiteral("Devices and a very long header title that cannot fit"));
    header.resize(160, 36);
    header.show();
    EXPECT_GE(header.height(), 36);
    EXPECT_TRUE(header.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_TRUE(header.shownTitle().startsWith(QStringLiteral("DEVICES")));
}

TEST(DsMark, DrawsTheBrandArtworkFromTheAssetsFolder) {
    DsWordmark mark;
    ASSERT_TRUE(mark.isLoaded());
    EXPECT_EQ(mark.size(), QSize(24, 24));
    const QImage image = grabImage(mark);
    EXPECT_GT(pixelAt(image, {4, 12}).alpha(), 200);
}

TEST(DsKnobFace, ValuesOutsideTheRangeDrawTheNeedleAtTheEnds) {
    const auto face = [](double value) {
        DsKnobFace knob(value, 40);
        return grabImage(knob);
    };
    EXPECT_EQ(face(1.4), face(1.0));
    EXPECT_EQ(face(-0.2), face(0.0));
    EXPECT_NE(face(0.0), face(1.0));
}

TEST(DsKnobFace, SmallFaceDrawsTheNeedleAwayFromTheCentre) {
    // At 0.5 the needle points up: on a 20 px face the pixel just below the centre is not amber.
    DsKnobFace knob(0.5, 20);
    const QImage image = grabImage(knob);
    const QColor below = pixelAt(image, {10, 12.5});
    EXPECT_LT(below.red() - below.blue(), 60);
    const QColor needle = pixelAt(image, {10, 5});
    EXPECT_GT(needle.red() - needle.blue(), 60);
}

} // namespace
} // namespace vensara
