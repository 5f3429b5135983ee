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

    Gallery() {
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 16);
        column->setSpacing(14);

        auto* mark = new DsWordmark;
        auto* title = new QLabel(QStringLiteral("Vensara"));
        title->setFont(dsTitleFont());
        column->addWidget(new DsTopBar({mark, title, new DsLed(QColor(0xFF83D17E), true),
                                        new DsLcd(QStringLiteral("01:23.456"), QStringLiteral("120.0 BPM"),
                                                  QStringLiteral("4/4  BAR 12"))}));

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
            for (int s = 0; s < 5; ++s) {
                auto* button = new DsButton(kindName(kind), s == 4 ? std::function<void()>() : [] {},
                                            {.kind = kind, .latched = s == 3});
                layout->addWidget(button, row, s + 1);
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
            layout->addWidget(new DsLed(QColor(colour), true));
        }
        layout->addWidget(new DsLed(QColor(0xFF83D17E), false));
        layout->addWidget(
            new DsLcd(QStringLiteral("12:34.567"), QStringLiteral("96.5 BPM"), QStringLiteral("7/8")));
        layout->addWidget(
            new DsLcd(QStringLiteral("123:45:67.890"), QStringLiteral("a long upper text"), QString()));
        for (const int size : {20, 28, 48}) {
            for (const double value : {0.0, 0.5, 1.0}) {
                layout->addWidget(new DsKnobFace(value, size));
            }
        }
        for (const int size : {26, 34}) {
            layout->addWidget(new VolumeKnob(0.7, nullptr, nullptr, QStringLiteral("Volume"), size));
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
}

} // namespace
} // namespace vensara
