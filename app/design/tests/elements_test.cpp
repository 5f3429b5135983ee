/*
 * Checks the design system's fonts, asset loading, shadow painting, text field helper and small
 * widgets by reading back their state and their drawn pixels. The widget tests mostly grab a
 * widget into an image and look at the colour of chosen points, while the shadow tests paint on a
 * counting device or compare two renderings pixel by pixel. The tests share one application
 * object, so the test that installs a missing assets folder has to put the real one back each
 * time.
 */
#include "design_system.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace vensara {
namespace {

// QFontInfo names the family that was really matched, where QFont would repeat the requested name,
// so a font that did not load shows up here as its fallback.
TEST(DsTheme, LoadsTheFontsOfTheAssetsFolder) {
    EXPECT_EQ(QFontInfo(dsFont(12)).family(), QStringLiteral("Rubik"));
    EXPECT_EQ(QFontInfo(dsMonoFont(11)).family(), QStringLiteral("Ubuntu Mono"));
    EXPECT_EQ(QFontInfo(dsSegmentFont(18)).family(), QStringLiteral("DSEG7 Classic"));
}

// Also when the fonts were loaded by the application's maker: the folder must still hold them.
TEST(DsTheme, ReportsWhatTheAssetsFolderLacks) {
    auto& app = *qApp;
    for (const DsFonts fonts : {DsFonts::load, DsFonts::loadedAlready}) {
        SCOPED_TRACE(static_cast<int>(fonts));
        // The whole list is compared: a missing folder gives exactly these two entries in this
        // order, and an additional or reordered one fails as well.
        const QStringList failed = installDsTheme(app, QStringLiteral("/nonexistent/assets"), fonts);
        EXPECT_EQ(failed, (QStringList{QStringLiteral("/nonexistent/assets/fonts"),
                                       QStringLiteral("/nonexistent/assets/") + ds::kBrandMarkKey}));
        // Installing the real folder also undoes the failed install, for the next round and for
        // tests that run later.
        EXPECT_TRUE(installDsTheme(app, QStringLiteral(VENSARA_ASSETS_DIR), fonts).isEmpty());
        EXPECT_EQ(dsAssetsFolder(), QStringLiteral(VENSARA_ASSETS_DIR));
    }
}

// A device that draws nothing and counts the pixmaps painted on it.
class PixmapCounter : public QPaintDevice {
public:
    // Public so that a test can set it back to 0 between two paints.
    int pixmaps = 0;

    PixmapCounter()
        : m_engine(*this) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // QPainter asks for size and resolution through this method. The answers have to agree with
    // each other: 400 pixels at 96 dpi are 400 / 96 * 25.4 = 105.8 mm, hence the 106.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 400;
        case PdmWidthMM:
        case PdmHeightMM:
            return 106;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt passes fractional pixel ratios as integers multiplied by this scale, so the scale
            // alone means a ratio of 1, in agreement with the case above.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    // Accepts begin, end and state changes without acting on them, so that a QPainter runs on it
    // as usual, and counts the drawPixmap calls. The count is kept in the outer device, where the
    // test can reach it.
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PixmapCounter& counter)
            : m_counter(counter) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++m_counter.pixmaps; }
        Type type() const override { return User; }

    private:
        PixmapCounter& m_counter;
    };

    // Mutable because paintEngine() is const but has to return a pointer that is not.
    mutable Engine m_engine;
};

TEST(DsPaintShadowRect, ASizePaintedBeforeIsOnePixmap) {
    const QColor colour = dsWithOpacity(0xFF000000, 0.45);
    for (const DsShadowPart part : {DsShadowPart::whole, DsShadowPart::aroundCaster}) {
        SCOPED_TRACE(static_cast<int>(part));
        PixmapCounter device;
        for (int paint = 0; paint < 2; ++paint) {
            // Resetting at the start of each pass makes the expectation after the loop speak of
            // the second pass alone; whatever the first one paints is not checked.
            device.pixmaps = 0;
            QPainter painter(&device);
            dsPaintShadowRect(painter, {30, 30, 230, 231}, 8, colour, dsBlurSigma(12), QPointF(0, 5), part);
        }
        EXPECT_EQ(device.pixmaps, 1);
    }
}

// A shadow drawn from its cached small patch, stretched, is the whole rounded rectangle blurred, at whole and
// fractional places and pixel ratios, and for shapes too small to stretch; one that leaves out its middle
// looks the same under a caster that fills the rectangle.
TEST(DsPaintShadowRect, MatchesTheWholeShapeBlurred) {
    // Rectangles, radii and blurs are in logical pixels, which dpr multiplies into image pixels.
    // Cases that name no part test the whole shadow.
    struct Case {
        const char* name;
        QRectF rect;
        double radius;
        double blur;
        double dpr;
        DsShadowPart part = DsShadowPart::whole;
    };
    const QColor colour = dsWithOpacity(0xFF000000, 0.45);
    for (const Case& c :
         {Case{"tile", {30, 30, 230, 231}, 8, 12, 1},
          Case{"fractional place and size", {30.4, 31.6, 180.5, 60.25}, 8, 12, 1},
          Case{"too small to stretch", {40, 40, 24, 14}, 8, 12, 1},
          Case{"no blur", {20, 20, 120, 80}, 6, 0, 1}, Case{"twice the pixels", {30, 30, 150, 90}, 8, 12, 2},
          Case{"one and a half", {30.2, 31, 151, 90}, 10, 20, 1.5},
          Case{"under its caster", {30, 30, 230, 231}, 8, 12, 1, DsShadowPart::aroundCaster},
          Case{"thin bar under its caster", {40, 40, 160, 14}, 8, 12, 1, DsShadowPart::aroundCaster},
          Case{"under its caster, twice the pixels",
               {30.5, 30, 150, 90},
               8,
               12,
               2,
               DsShadowPart::aroundCaster}}) {
        SCOPED_TRACE(c.name);
        // Both renderings go through this one setup, so that only the way the shadow is painted
        // can make them differ. The image grows with the ratio, for example to 480 by 480 pixels
        // at 1.5, while the painting stays in logical coordinates.
        const auto paint = [&](const std::function<void(QPainter&)>& shadow) {
            QImage image(QSize(320, 320) * c.dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.dpr);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            shadow(painter);
            // A shadow without its middle differs from the whole one there, so the opaque caster
            // is painted over both pictures to cover that area.
            if (c.part == DsShadowPart::aroundCaster) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::white);
                painter.drawRoundedRect(c.rect, c.radius, c.radius);
            }
            return image;
        };
        const double sigma = dsBlurSigma(c.blur);
        const QImage stretched = paint([&](QPainter& painter) {
            dsPaintShadowRect(painter, c.rect, c.radius, colour, sigma, QPointF(0, 5), c.part);
        });
        // The reference: the full rounded rectangle as a path, blurred directly with the same
        // colour, sigma and offset.
        const QImage whole = paint([&](QPainter& painter) {
            QPainterPath path;
            path.addRoundedRect(c.rect, c.radius, c.radius);
            dsPaintBlurredPath(painter, path, colour, sigma, QPointF(0, 5));
        });
        // The blur sums in floating point, so along a long straight edge a value may round the other way; a
        // piece a pixel out of place differs by more.
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                // The shadow is black, so its strength shows in the alpha. A difference of 1
                // passes as rounding, and 2 or more counts as a differing pixel.
                differing += std::abs(qAlpha(stretched.pixel(x, y)) - qAlpha(whole.pixel(x, y))) > 1 ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// The fields get no parent here, so a unique_ptr deletes each one. "Marker" has six characters,
// which puts the caret at 6; an empty text has nothing to select even though selecting is the
// default.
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
    // Centres the 8 px lamp in the 40 px window: (40 - 8) / 2 = 16. The point (4, 4) sampled below
    // is then the middle of the lamp itself.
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
    // A single character would leave plenty of room to grow, so a scale of still exactly 1 shows
    // that short texts are not enlarged.
    lcd.setTexts(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_DOUBLE_EQ(lcd.mainScale(), 1.0);
    // Thirteen characters against the nine of the opening text, and a long upper text, so that
    // both scales have to drop below 1.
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
            // Asks for a green above 48 that exceeds red by more than 16, which no grey can meet:
            // (40, 60, 40) passes, (60, 60, 60) does not. The loops stop at the first such pixel.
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
    // At 160 px the title cannot fit, so its end has to give way to the ellipsis (U+2026) while
    // its start stays, in upper case.
    header.show();
    EXPECT_GE(header.height(), 36);
    EXPECT_TRUE(header.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_TRUE(header.shownTitle().startsWith(QStringLiteral("DEVICES")));
}

TEST(DsMark, DrawsTheBrandArtworkFromTheAssetsFolder) {
    DsWordmark mark;
    // Stops the test if the artwork is not loaded, since the size and pixel checks below would
    // then say nothing about it.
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
    // Guards the two comparisons above, which a face that drew no needle at all would pass too.
    EXPECT_NE(face(0.0), face(1.0));
}

TEST(DsKnobFace, SmallFaceDrawsTheNeedleAwayFromTheCentre) {
    // At 0.5 the needle points up: on a 20 px face the pixel just below the centre is not amber.
    DsKnobFace knob(0.5, 20);
    const QImage image = grabImage(knob);
    const QColor below = pixelAt(image, {10, 12.5});
    // Red minus blue tells amber from grey: a grey gives 0, an amber such as 0xFFF5A524 gives 245
    // - 36 = 209. The limit of 60 lies between them.
    EXPECT_LT(below.red() - below.blue(), 60);
    const QColor needle = pixelAt(image, {10, 5});
    EXPECT_GT(needle.red() - needle.blue(), 60);
}

} // namespace
} // namespace vensara
