// Draws every element in every state into one picture, written to the build tree for people to look at. Run
// it with QT_SCALE_FACTOR=2 for the picture at twice the pixel ratio.
#include "design_system.h"
#include "fake_level_source.h"
#include "level_meters.h"
#include "volume_knob.h"
#include "widget_helpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vensara {
namespace {

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(dsSmallLabelFont());
    return label;
}

QString kindName(DsButtonKind kind) {
    switch (kind) {
    case DsButtonKind::normal:
        return QStringLiteral("NORMAL");
    case DsButtonKind::accent:
        return QStringLiteral("ACCENT");
    case DsButtonKind::danger:
        return QStringLiteral("DANGER");
    case DsButtonKind::success:
        return QStringLiteral("SUCCESS");
    }
    return {};
}

struct Gallery {
    FakeLevelSource levels; // outlives the meters on the page
    QWidget page;
    std::vector<DsButton*> hovered;
    std::vector<DsButton*> pressed;
    // What the assertions look at: each kind's buttons plain, hovered, pressed, latched and disabled, the lit
    // lamps and the unlit one, the three largest knob faces, the volume knobs and the top bar's readout.
    std::vector<std::vector<DsButton*>> buttonRows;
    std::vector<DsLed*> lamps;
    std::vector<DsKnobFace*> largeKnobs;
    std::vector<VolumeKnob*> volumeKnobs;
    DsLcd* readout = nullptr;

    // The colour that the picture of the page shows at a point of one of its widgets.
    QColor shown(const QImage& image, const QWidget* widget, QPointF at) const {
        return pixelAt(image, widget->mapTo(&page, at));
    }

    Gallery() {
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 16);
        column->setSpacing(14);

        auto* mark = new DsWordmark;
        auto* title = new QLabel(QStringLiteral("Vensara"));
        title->setFont(dsTitleFont());
        readout = new DsLcd(QStringLiteral("01:23.456"), QStringLiteral("120.0 BPM"),
                            QStringLiteral("4/4  BAR 12"));
        column->addWidget(new DsTopBar({mark, title, new DsLed(QColor(0xFF83D17E), true), readout}));

        auto* body = new QWidget;
        auto* bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(20, 0, 20, 0);
        bodyColumn->setSpacing(16);
        column->addWidget(body);

        bodyColumn->addWidget(
            new DsSection(QStringLiteral("Buttons"), buttons(),
                          QStringLiteral("Each kind plain, hovered, pressed, latched and disabled.")));
        bodyColumn->addWidget(new DsSection(QStringLiteral("Lamps, readouts and knobs"), displays()));
        bodyColumn->addWidget(new DsSection(QStringLiteral("Containers"), containers()));
    }

    QWidget* buttons() {
        auto* grid = new QWidget;
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(12);
        layout->setVerticalSpacing(12);
        const QString states[] = {QStringLiteral("plain"), QStringLiteral("hovered"),
                                  QStringLiteral("pressed"), QStringLiteral("latched"),
                                  QStringLiteral("disabled")};
        for (int s = 0; s < 5; ++s) {
            layout->addWidget(caption(states[s]), 0, s + 1);
        }
        int row = 1;
        for (const DsButtonKind kind :
             {DsButtonKind::normal, DsButtonKind::accent, DsButtonKind::danger, DsButtonKind::success}) {
            layout->addWidget(caption(kindName(kind)), row, 0);
            buttonRows.emplace_back();
            for (int s = 0; s < 5; ++s) {
                auto* button = new DsButton(kindName(kind), s == 4 ? std::function<void()>() : [] {},
                                            {.kind = kind, .latched = s == 3});
                layout->addWidget(button, row, s + 1);
                buttonRows.back().push_back(button);
                if (s == 1) {
                    hovered.push_back(button);
                }
                if (s == 2) {
                    pressed.push_back(button);
                }
            }
            auto* icon = new DsIconButton(dsCloseIcon(), [] {}, {.kind = kind, .size = 30});
            auto* round = new DsIconButton(dsCloseIcon(), [] {}, {.kind = kind, .size = 30, .round = true});
            auto* latched = new DsIconButton(dsCloseIcon(), [] {},
                                             {.kind = kind, .latched = true, .size = 26, .iconSize = 15});
            layout->addWidget(icon, row, 6);
            layout->addWidget(round, row, 7);
            layout->addWidget(latched, row, 8);
            ++row;
        }
        layout->setColumnStretch(9, 1);
        return grid;
    }

    QWidget* displays() {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(14);
        for (const QRgb colour : {0xFF83D17E, 0xFFFF665F, 0xFFF5A524, 0xFF70B7FF}) {
            lamps.push_back(new DsLed(QColor(colour), true));
            layout->addWidget(lamps.back());
        }
        lamps.push_back(new DsLed(QColor(0xFF83D17E), false));
        layout->addWidget(lamps.back());
        layout->addWidget(
            new DsLcd(QStringLiteral("12:34.567"), QStringLiteral("96.5 BPM"), QStringLiteral("7/8")));
        layout->addWidget(
            new DsLcd(QStringLiteral("123:45:67.890"), QStringLiteral("a long upper text"), QString()));
        for (const int size : {20, 28, 48}) {
            for (const double value : {0.0, 0.5, 1.0}) {
                auto* knob = new DsKnobFace(value, size);
                layout->addWidget(knob);
                if (size == 48) {
                    largeKnobs.push_back(knob);
                }
            }
        }
        for (const int size : {26, 34}) {
            volumeKnobs.push_back(new VolumeKnob(0.7, nullptr, nullptr, QStringLiteral("Volume"), size));
            layout->addWidget(volumeKnobs.back());
        }
        levels.nextInput = 0.5;
        levels.nextOutput = 0.95;
        auto* meters = new LevelMeters(levels, [] { return std::chrono::microseconds(0); });
        layout->addWidget(meters);
        layout->addStretch(1);
        return row;
    }

    QWidget* containers() {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 12);
        layout->setSpacing(20);
        auto* well = new DsWell(new QLabel(QStringLiteral("An inset well")), QMargins(12, 10, 12, 10), 6,
                                {{0, QColor(0xFF0E1013)}, {1, QColor(0xFF16191D)}});
        layout->addWidget(well);
        auto* cardBody = new QWidget;
        auto* cardColumn = new QVBoxLayout(cardBody);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->addWidget(new QLabel(QStringLiteral("A raised card")));
        auto* field = fieldFor(QStringLiteral("Marker"));
        cardColumn->addWidget(field);
        layout->addWidget(new DsCard(cardBody, QMargins(14, 12, 14, 12)));
        auto* panel = new QWidget;
        auto* panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        panelColumn->setSpacing(6);
        panelColumn->addWidget(
            new DsPanelHeader(QStringLiteral("Devices and routing of the whole show"),
                              new DsIconButton(dsCloseIcon(), [] {}, {.size = 24, .iconSize = 14})));
        panelColumn->addWidget(new DsRule);
        panel->setFixedWidth(260);
        layout->addWidget(panel);
        layout->addStretch(1);
        return row;
    }
};

int sum(QColor c) {
    return c.red() + c.green() + c.blue();
}

// How many pixels of a widget's part of the picture are close to the colour.
int pixelsNear(const Gallery& gallery, const QImage& image, const QWidget* widget, QRgb colour,
               int tolerance) {
    int count = 0;
    for (int y = 0; y < widget->height(); ++y) {
        for (int x = 0; x < widget->width(); ++x) {
            count += near(gallery.shown(image, widget, QPointF(x + 0.5, y + 0.5)), QColor(colour), tolerance);
        }
    }
    return count;
}

// Each kind's face in the middle of its height (away from the text), the border along its top, and how
// hovering, holding down and disabling change them.
void expectButtonsShown(const Gallery& gallery, const QImage& image) {
    struct Kind {
        QRgb middle; // the face at 0.46 of its height: the stop there, between the 0.13 and 1.0 ones for
                     // normal
        QRgb border;
    };
    const Kind kinds[] = {{qRgb(51, 57, 62), 0xFF0A0C0E},
                          {0xFFF3A627, 0xFF713E00},
                          {0xFFA62B27, 0xFF410D0B},
                          {0xFF347B37, 0xFF123315}};
    for (std::size_t k = 0; k < gallery.buttonRows.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<DsButton*>& b = gallery.buttonRows[k];
        const auto face = [&](int state, double y) {
            return gallery.shown(image, b[state], QPointF(4.5, y));
        };
        const QColor plain = face(0, 14.5);
        EXPECT_TRUE(near(plain, kinds[k].middle, 10)) << qPrintable(plain.name());
        // Hovered: every colour 7 % towards white.
        const QColor hovered = face(1, 14.5);
        EXPECT_GE(hovered.red(), plain.red());
        EXPECT_GE(hovered.green(), plain.green());
        EXPECT_GE(hovered.blue(), plain.blue());
        EXPECT_GT(sum(hovered), sum(plain) + 8) << qPrintable(hovered.name());
        // Pressed and latched: the face sits 1 px lower, so that its top row shows what lies behind.
        const double middleX = b[0]->width() / 2.0;
        const QColor top = gallery.shown(image, b[0], QPointF(middleX, 0.5));
        EXPECT_TRUE(near(top, kinds[k].border, 10)) << qPrintable(top.name());
        for (const int held : {2, 3}) {
            const QColor sunk = gallery.shown(image, b[held], QPointF(middleX, 0.5));
            EXPECT_TRUE(near(sunk, ds::kPageBackground, 6)) << held << " " << qPrintable(sunk.name());
        }
        if (k == 0) {
            // A held-down normal face darkens towards its top instead of lightening.
            EXPECT_GT(face(0, 3.5).lightness(), face(0, 26.5).lightness());
            for (const int held : {2, 3}) {
                EXPECT_LT(face(held, 4.5).lightness(), face(held, 27.5).lightness()) << held;
            }
        } else {
            // Latched coloured kinds keep their face.
            EXPECT_TRUE(near(face(3, 15.5), kinds[k].middle, 10)) << qPrintable(face(3, 15.5).name());
        }
        // Disabled: drawn at 45 % opacity over the page.
        const QColor disabled = face(4, 14.5);
        const QColor behind(ds::kPageBackground);
        const QColor faded(static_cast<int>(0.45 * plain.red() + 0.55 * behind.red()),
                           static_cast<int>(0.45 * plain.green() + 0.55 * behind.green()),
                           static_cast<int>(0.45 * plain.blue() + 0.55 * behind.blue()));
        EXPECT_TRUE(near(disabled, faded, 10))
            << qPrintable(disabled.name()) << " " << qPrintable(faded.name());
    }
}

// The lamps, the knob faces' needles, the volume knobs' rings and the readout's digits.
void expectDisplaysShown(const Gallery& gallery, const QImage& image) {
    for (DsLed* lamp : gallery.lamps) {
        const QColor middle = gallery.shown(image, lamp, QPointF(4, 4));
        EXPECT_TRUE(near(middle, lamp->isLit() ? lamp->colour() : QColor(0xFF202226), 12))
            << qPrintable(lamp->colour().name()) << " " << qPrintable(middle.name());
    }
    // The needle from 0 at the lower left over the top to 1 at the lower right, 8 to 17 px from the middle of
    // a 48-px face.
    const auto needleAt = [&](const DsKnobFace* knob, double degrees) {
        const double radians = degrees * 3.14159265358979 / 180;
        const QColor c =
            gallery.shown(image, knob, QPointF(24 + 12.5 * std::cos(radians), 24 + 12.5 * std::sin(radians)));
        return c.red() > 200 && c.green() > 140 && c.blue() < 130;
    };
    ASSERT_EQ(gallery.largeKnobs.size(), 3u);
    const double angles[] = {135, 270, 45}; // from the positive x axis, downwards on screen
    for (int k = 0; k < 3; ++k) {
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(needleAt(gallery.largeKnobs[k], angles[a]), k == a) << k << " " << a;
        }
    }
    // The ring at 0.7: amber from the lower left over the top for 189 of its 270 degrees, the track beyond.
    for (const VolumeKnob* knob : gallery.volumeKnobs) {
        const double r = knob->width() / 2.0 - 1;
        const QPointF c(knob->width() / 2.0, knob->height() / 2.0);
        EXPECT_TRUE(near(gallery.shown(image, knob, c + QPointF(-r, 0)), QColor(ds::kPrimary), 40));
        EXPECT_TRUE(near(gallery.shown(image, knob, c + QPointF(r, 0)), QColor(0xFF15181C), 12));
    }
    EXPECT_GT(pixelsNear(gallery, image, gallery.readout, 0xFFA9FF83, 24), 40) << "the readout's digits";
}

// The titles and texts as the containers show them.
void expectTextsShown(const Gallery& gallery) {
    QStringList titles;
    for (const DsSection* section : gallery.page.findChildren<DsSection*>()) {
        titles << section->shownTitle();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("BUTTONS"), QStringLiteral("LAMPS, READOUTS AND KNOBS"),
                                   QStringLiteral("CONTAINERS")}));
    EXPECT_EQ(gallery.page.findChild<DsSection*>()->shownDescription(),
              QStringLiteral("Each kind plain, hovered, pressed, latched and disabled."));
    const QString header = gallery.page.findChild<DsPanelHeader*>()->shownTitle();
    EXPECT_TRUE(header.startsWith(QStringLiteral("DEVICES AND ROUTING")) && header.endsWith(QChar(0x2026)))
        << qPrintable(header);
}

// The dialog over the page: the page dimmed behind it, the frame in the middle with its title, its close
// button, its background, and its actions at the right of the footer.
void expectDialogShown(const Gallery& gallery, const QImage& image, const QImage& withDialog,
                       DsDialog& dialog) {
    const DsButton* accent = gallery.buttonRows[1][0];
    const QColor plain = gallery.shown(image, accent, QPointF(4.5, 14.5));
    const QColor dimmed = gallery.shown(withDialog, accent, QPointF(4.5, 14.5));
    EXPECT_TRUE(
        near(dimmed, QColor(plain.red() * 46 / 100, plain.green() * 46 / 100, plain.blue() * 46 / 100), 4))
        << qPrintable(dimmed.name());
    const QRect frame = dialog.frame()->geometry();
    EXPECT_NEAR(frame.center().x(), gallery.page.width() / 2, 1);
    EXPECT_NEAR(frame.center().y(), gallery.page.height() / 2, 1);
    const QLabel* title = dialog.frame()->findChild<QLabel*>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Rename song"));
    EXPECT_EQ(dialog.closeButton()->toolTipControl()->text(), QStringLiteral("Close"));
    // Beside the body's text field, inside the body's margin.
    const QColor body = pixelAt(withDialog, QPointF(frame.left() + 8, frame.center().y()));
    EXPECT_TRUE(near(body, QColor(ds::kDialogBackground), 8)) << qPrintable(body.name());
    QList<DsButton*> actions;
    for (DsButton* button : dialog.frame()->findChildren<DsButton*>()) {
        if (button != dialog.closeButton()) {
            actions << button;
        }
    }
    ASSERT_EQ(actions.size(), 2);
    const QRect cancel = actions[0]->geometry();
    const QRect save = actions[1]->geometry();
    EXPECT_LT(cancel.right(), save.left()) << "CANCEL, then SAVE";
    EXPECT_GT(actions[1]->mapTo(dialog.frame(), QPoint(save.width(), 0)).x(), frame.width() - 20)
        << "at the right end of the footer";
}

// The tooltip's box, border and text in the theme's colours.
void expectTooltipShown(const QImage& tooltip) {
    int box = 0;
    int border = 0;
    int text = 0;
    for (int y = 0; y < tooltip.height(); ++y) {
        for (int x = 0; x < tooltip.width(); ++x) {
            const QColor c = tooltip.pixelColor(x, y);
            box += c.alpha() == 255 && near(c, QColor(ds::kTooltipBox), 2);
            border += c.alpha() == 255 && near(c, QColor(ds::kTooltipBorder), 6);
            text += c.alpha() == 255 && near(c, QColor(ds::kTooltipText), 24);
        }
    }
    EXPECT_GT(box, 200);
    EXPECT_GT(border, 60);
    EXPECT_GT(text, 10);
}

// Waits until every button shows the look it is heading to: the first paints at a high pixel ratio are slow
// enough to outlast a fixed wait.
bool settled(QWidget& page) {
    return QTest::qWaitFor([&page] {
        for (const DsButton* button : page.findChildren<DsButton*>()) {
            const DsButtonLook shown = button->shownLook();
            const DsButtonLook target = button->targetLook();
            if (shown.faceOffset != target.faceOffset || shown.face[0].colour != target.face[0].colour) {
                return false;
            }
        }
        return true;
    });
}

TEST(DesignGallery, DrawsEveryElementInEveryState) {
    Gallery gallery;
    gallery.page.resize(1240, 720);
    gallery.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.page));
    for (DsButton* button : gallery.hovered) {
        hover(*button);
    }
    for (DsButton* button : gallery.pressed) {
        sendButton(*button, QEvent::MouseButtonPress);
    }
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->addWidget(new QLabel(QStringLiteral("Give the song a name.")));
    bodyColumn->addWidget(fieldFor(QStringLiteral("Encore")));
    DsDialog* dialog = DsDialog::open(
        &gallery.page,
        {.title = QStringLiteral("Rename song"),
         .body = body,
         .actions = {new DsButton(QStringLiteral("CANCEL"), [] {}),
                     new DsButton(QStringLiteral("SAVE"), [] {}, {.kind = DsButtonKind::accent})},
         .bodyWidth = 280},
        nullptr);
    ASSERT_TRUE(settled(gallery.page));
    // Gallery only: keep the page visible behind the dialog's frame.
    const QImage withDialog = grabImage(gallery.page);
    dialog->hide();
    ASSERT_TRUE(settled(gallery.page));
    const QImage image = grabImage(gallery.page);
    expectDialogShown(gallery, image, withDialog, *dialog);
    dialog->finish({});
    for (DsButton* button : gallery.pressed) {
        sendButton(*button, QEvent::MouseButtonRelease);
    }

    // A tooltip, which is a window of its own.
    DsButton* tipped = gallery.hovered.front();
    DsToolTip tip(tipped, QStringLiteral("Start playing"), 0);
    hover(*tipped);
    ASSERT_TRUE(QTest::qWaitFor([&tip] { return tip.popup() != nullptr; }));
    const QImage tooltip = grabImage(*tip.popup());

    const QString suffix = QStringLiteral("@%1x.png").arg(image.devicePixelRatio());
    const QString dir = QStringLiteral(VENSARA_SCREENSHOT_DIR);
    ASSERT_TRUE(tooltip.save(dir + QStringLiteral("/design_tooltip") + suffix));
    ASSERT_TRUE(image.save(dir + QStringLiteral("/design_gallery") + suffix));
    ASSERT_TRUE(withDialog.save(dir + QStringLiteral("/design_gallery_dialog") + suffix));
    EXPECT_EQ(image.width(), static_cast<int>(1240 * image.devicePixelRatio()));
    expectButtonsShown(gallery, image);
    expectDisplaysShown(gallery, image);
    expectTextsShown(gallery);
    expectTooltipShown(tooltip);
}

} // namespace
} // namespace vensara
