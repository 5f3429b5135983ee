/*
 * Builds the fonts, palette, style and style sheet of the dark theme and puts them on the
 * application. installDsTheme is the entry point: it stores the assets folder in a process-wide
 * slot, from which dsAssetPath later resolves keys, so it has to run before anything asks for an
 * asset. The font functions name families and load nothing themselves; the assets' fonts show up
 * in them once they are registered with the font database. The small colour and label helpers work
 * without the stored folder.
 */
#include "design_theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace vensara {

namespace {

// The process-wide assets folder, as the toolkit's asset bundle is: set once when the theme is installed.
QString& assetsFolderSlot() {
    // A local static is built on first use, so no other file's static initialisation can come too
    // early for it. Callers get a reference, through which installDsTheme writes.
    static QString folder;
    return folder;
}

// The font files name their families with spaces; the interface asks for them by the names without.
const QStringList& interfaceFamilies() {
    static const QStringList families{QStringLiteral("Rubik")};
    return families;
}
// The order is the order of preference: Qt takes the first family it finds, and the last name is a
// generic one.
const QStringList& monoFamilies() {
    static const QStringList families{QStringLiteral("Ubuntu Mono"), QStringLiteral("UbuntuMono"),
                                      QStringLiteral("Consolas"), QStringLiteral("monospace")};
    return families;
}
const QStringList& segmentFamilies() {
    static const QStringList families{QStringLiteral("DSEG7 Classic"), QStringLiteral("DSEG7Classic"),
                                      QStringLiteral("Ubuntu Mono"),   QStringLiteral("UbuntuMono"),
                                      QStringLiteral("Consolas"),      QStringLiteral("monospace")};
    return families;
}

QFont fontOf(const QStringList& families, double pixelSize) {
    QFont font;
    font.setFamilies(families);
    // Qt takes whole pixel sizes above zero, so the size is rounded and held to at least 1: 12.6
    // becomes 13, and 0.2 becomes 1 instead of being refused.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Fusion with one answer changed. The proxy owns the base style that it is given, and passes the
// other hints on to it.
class DsStyle : public QProxyStyle {
public:
    DsStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) {
            return ds::kTooltipDelayMs;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Gives "#rrggbb" and so drops the alpha; a translucent colour has to be written into the style
// sheet as rgba(...) instead.
QString hex(QRgb colour) {
    return QColor(colour).name(QColor::HexRgb);
}

// Fills the numbered places in two calls, since the first takes nine strings: it replaces %1 to
// %9, and the second gives its eight to %10 to %17. The arguments follow the numbers, not the
// places in the text, so a new colour needs the next number and a place at the end of the second
// call. One number may stand in several rules, as %6 does for the body text.
QString themeStyleSheet() {
    return QStringLiteral(R"(
QToolTip { background: %1; border: 1px solid %2; border-radius: 5px; color: %3; font-size: 10px; padding: 4px 8px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {
    background: %4; border: 1px solid %5; border-radius: 6px; color: %6; padding: 6px 8px; font-size: 13px;
    selection-background-color: %7; selection-color: %8; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus { border-color: %9; }
QMenu { background: %10; border: 1px solid %11; border-radius: 8px; color: %6; font-size: 11px; padding: 4px; }
QMenu::item { padding: 5px 14px; border-radius: 4px; }
QMenu::item:selected { background: %12; }
QScrollBar:vertical { background: %13; width: 8px; border-radius: 4px; margin: 0; }
QScrollBar:horizontal { background: %13; height: 8px; border-radius: 4px; margin: 0; }
QScrollBar::handle { background: %14; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSlider::groove:horizontal { background: %15; height: 4px; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %7; height: 4px; border-radius: 2px; }
QSlider::handle:horizontal { background: %16; width: 14px; height: 14px; margin: -5px 0; border-radius: 7px; }
QSlider::handle:horizontal:hover { border: 4px solid %17; }
QCheckBox { color: %6; font-size: 13px; }
)")
        .arg(hex(ds::kTooltipBox), hex(ds::kTooltipBorder), hex(ds::kTooltipText), hex(ds::kFieldFill),
             hex(ds::kFieldBorder), hex(ds::kBodyText), hex(ds::kPrimary), hex(ds::kOnPrimary),
             hex(ds::kFieldFocusedBorder))
        .arg(hex(ds::kDialogBackground), hex(ds::kMenuBorder), QStringLiteral("rgba(255,255,255,15)"),
             hex(ds::kScrollTrack), hex(ds::kScrollThumb), hex(ds::kSliderInactive), hex(ds::kSliderThumb),
             QStringLiteral("rgba(245,165,36,87)"));
}

QPalette themePalette() {
    QPalette palette;
    // Without a colour group, setColor sets the role for the active, inactive and disabled groups
    // alike.
    const auto set = [&palette](QPalette::ColorRole role, QRgb colour) {
        palette.setColor(role, QColor(colour));
    };
    set(QPalette::Window, ds::kPageBackground);
    set(QPalette::WindowText, ds::kBodyText);
    set(QPalette::Base, ds::kFieldFill);
    set(QPalette::AlternateBase, ds::kCanvas);
    set(QPalette::Text, ds::kBodyText);
    set(QPalette::PlaceholderText, ds::kMutedText);
    set(QPalette::Button, ds::kSurface);
    set(QPalette::ButtonText, ds::kOnSurface);
    set(QPalette::Highlight, ds::kPrimary);
    set(QPalette::HighlightedText, ds::kOnPrimary);
    set(QPalette::ToolTipBase, ds::kTooltipBox);
    set(QPalette::ToolTipText, ds::kTooltipText);
    set(QPalette::BrightText, ds::kError);
    set(QPalette::Link, ds::kSecondary);
    // These have to follow the calls above, which would otherwise overwrite the disabled group
    // with the normal text colours.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(ds::kMutedText));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(ds::kMutedText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(ds::kMutedText));
    return palette;
}

} // namespace

QFont dsFont(double pixelSize, int weight, double letterSpacing) {
    QFont font = fontOf(interfaceFamilies(), pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    // A spacing of 0 leaves the font's own spacing setting untouched.
    if (letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return font;
}

QFont dsMonoFont(double pixelSize) {
    return fontOf(monoFamilies(), pixelSize);
}

QFont dsSegmentFont(double pixelSize) {
    return fontOf(segmentFamilies(), pixelSize);
}

QFont dsTitleFont() {
    return dsFont(12, 800);
}
QFont dsBodyFont() {
    return dsFont(13);
}
QFont dsSmallBodyFont() {
    return dsFont(11);
}
QFont dsSmallLabelFont() {
    return dsFont(10, 400, 0.8);
}

// The label has no parent, so the caller has to put it into a layout or under a widget, or delete
// it. Its colour goes into a copy of its palette, which leaves the other roles as they were.
QLabel* dsLabel(const QString& text, const QFont& font, QRgb colour) {
    auto* label = new QLabel(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    label->setPalette(palette);
    return label;
}

// Halfway between the channel values 37 and 54 this gives 45.5; working in fractions keeps such
// steps from being rounded before the colour is made. t is not clamped, so the caller keeps it
// from 0 to 1.
QColor dsMix(const QColor& a, const QColor& b, double t) {
    const auto channel = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(static_cast<float>(channel(a.redF(), b.redF())),
                            static_cast<float>(channel(a.greenF(), b.greenF())),
                            static_cast<float>(channel(a.blueF(), b.blueF())),
                            static_cast<float>(channel(a.alphaF(), b.alphaF())));
}

// Replaces the alpha of the colour and does not multiply it: 0xFF000000 at 0.46 is a black of 46%
// opacity.
QColor dsWithOpacity(QRgb colour, double opacity) {
    QColor result(colour);
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

QString dsAssetsFolder() {
    return assetsFolderSlot();
}

QString dsAssetPath(const QString& key) {
    return QDir(assetsFolderSlot()).filePath(key);
}

// A missing asset does not stop the installation: its path is collected, and the style, palette
// and fonts are set all the same, so the caller decides whether to go on.
QStringList installDsTheme(QApplication& app, const QString& assetsFolder, DsFonts fonts) {
    // Stored first, because dsAssetPath below reads it for the check of the brand mark.
    assetsFolderSlot() = assetsFolder;
    QStringList failed;
    const QDir folder(QDir(assetsFolder).filePath(QStringLiteral("fonts")));
    const QStringList files = folder.entryList(
        {QStringLiteral("*.woff"), QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    // An empty or missing folder would pass the loop below without a failure, so it is reported
    // here, even when the fonts are loaded already.
    if (files.isEmpty()) {
        failed << folder.path();
    }
    // Each font loaded again would cost its parsing once more and stand twice in the font database.
    if (fonts == DsFonts::load) {
        for (const QString& file : files) {
            // addApplicationFont gives an id from 0 up, or -1 when the file could not be loaded.
            if (QFontDatabase::addApplicationFont(folder.filePath(file)) < 0) {
                failed << folder.filePath(file);
            }
        }
    }
    if (!QFileInfo::exists(dsAssetPath(ds::kBrandMarkKey))) {
        failed << dsAssetPath(ds::kBrandMarkKey);
    }
    // The application takes ownership of the style.
    app.setStyle(new DsStyle);
    app.setPalette(themePalette());
    app.setStyleSheet(themeStyleSheet());
    // Last: each change of style (the style sheet's too) gives the widget classes that the platform's theme
    // has fonts for (item views, menus: the list a drop-down opens) those fonts again, and the application's
    // font replaces them only when it is set after.
    app.setFont(dsBodyFont());
    return failed;
}

} // namespace vensara
