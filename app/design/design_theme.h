// The application's dark theme: its colours, text styles and sizes, and the one call that installs it.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QLabel;

namespace vensara {

namespace ds {
// Colour scheme.
inline constexpr QRgb kPrimary = 0xFFF5A524;
inline constexpr QRgb kOnPrimary = 0xFF23190C;
inline constexpr QRgb kSecondary = 0xFFFFBF47;
inline constexpr QRgb kOnSecondary = 0xFF000000;
inline constexpr QRgb kError = 0xFFFF665F;
inline constexpr QRgb kOnError = 0xFF000000;
inline constexpr QRgb kSurface = 0xFF22262C;
inline constexpr QRgb kOnSurface = 0xFFC7CCD2;
inline constexpr QRgb kPageBackground = 0xFF101216;
inline constexpr QRgb kCanvas = 0xFF171A1F;
inline constexpr QRgb kDivider = 0xFF15181B;
// Text and icons.
inline constexpr QRgb kTitleText = 0xFFF4F6F8;
inline constexpr QRgb kBodyText = 0xFFC7CCD2;
inline constexpr QRgb kSmallText = 0xFF9AA1AA;
inline constexpr QRgb kMutedText = 0xFF676F79;
inline constexpr QRgb kIcon = 0xFF9AA1AA;
inline constexpr int kIconSize = 18;
// Tooltips.
inline constexpr int kTooltipDelayMs = 400;
inline constexpr QRgb kTooltipBox = 0xFF090A0C;
inline constexpr QRgb kTooltipBorder = 0xFF424850;
inline constexpr QRgb kTooltipText = 0xFFF2F4F6;
// Text fields.
inline constexpr QRgb kFieldFill = 0xFF12151A;
inline constexpr QRgb kFieldBorder = 0xFF08090A;
inline constexpr QRgb kFieldFocusedBorder = 0xFF8C5914;
// Dialogs, menus and notices.
inline constexpr QRgb kDialogBackground = 0xFF2B3036;
inline constexpr QRgb kDialogBorder = 0xFF070809;
inline constexpr QRgb kMenuBorder = 0xFF090A0B;
inline constexpr QRgb kNoticeBorder = 0xFF3F2B0B;
inline constexpr QRgb kNoticeText = 0xFFFFD98E;
// Scroll bars, sliders and switches.
inline constexpr QRgb kScrollThumb = 0xFF454C56;
inline constexpr QRgb kScrollTrack = 0xFF111317;
inline constexpr QRgb kSliderInactive = 0xFF15181C;
inline constexpr QRgb kSliderThumb = 0xFF85919E;
inline constexpr QRgb kSwitchTrackOn = 0xFF3B5E1B;
inline constexpr QRgb kSwitchTrackOff = 0xFF111317;
// The knob's needle, the level meters' bars.
inline constexpr QRgb kNeedle = 0xFFFFBF47;
inline constexpr QRgb kInputMeter = 0xFF70B7FF;
inline constexpr QRgb kOutputMeter = 0xFF83D17E;

inline const QString kInterfaceFamily = QStringLiteral("Rubik");
inline const QString kMonoFamily = QStringLiteral("UbuntuMono");
inline const QString kSegmentFamily = QStringLiteral("DSEG7Classic");

// The key under which the assets folder holds the brand mark. Windows has no SVG renderer here: its assets
// hold the mark drawn at the size the screens show it, and at twice that beside it ("vensara@2x.png").
#ifdef _WIN32
inline const QString kBrandMarkKey = QStringLiteral("packages/vensara_live/assets/brand/vensara.png");
#else
inline const QString kBrandMarkKey = QStringLiteral("packages/vensara_live/assets/brand/vensara.svg");
#endif
} // namespace ds

// A font of the interface family; letter spacing in pixels.
QFont dsFont(double pixelSize, int weight = 400, double letterSpacing = 0);
// Monospaced readouts, with the fall-backs of the family.
QFont dsMonoFont(double pixelSize);
// The seven-segment readout, falling back to the monospaced family.
QFont dsSegmentFont(double pixelSize);

// Text styles of the theme.
QFont dsTitleFont();      // 12 px, weight 800
QFont dsBodyFont();       // 13 px
QFont dsSmallBodyFont();  // 11 px
QFont dsSmallLabelFont(); // 10 px, letter spacing 0.8
// A label in the font and text colour.
QLabel* dsLabel(const QString& text, const QFont& font, QRgb colour);

// Mixes a colour towards another by t (0 keeps a, 1 gives b), channel by channel, alpha included.
QColor dsMix(const QColor& a, const QColor& b, double t);
QColor dsWithOpacity(QRgb colour, double opacity);

// The folder that the theme was installed with, and the file of one asset key inside it.
QString dsAssetsFolder();
QString dsAssetPath(const QString& key);

// Whether the theme loads the fonts of the assets folder, or whoever made the application has loaded them.
enum class DsFonts { load, loadedAlready };

// Loads the fonts of the assets folder (unless they are loaded already), remembers the folder for the brand
// mark, and gives the application the dark palette, the interface font, the theme's style sheet for the
// toolkit's own widgets and a style that shows their tooltips after the theme's delay. Gives what the assets
// folder lacks and the font files that could not be loaded (none when all were), so that the caller can
// report them.
QStringList installDsTheme(QApplication& app, const QString& assetsFolder, DsFonts fonts = DsFonts::load);

} // namespace vensara
