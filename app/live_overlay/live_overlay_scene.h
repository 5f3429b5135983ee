// What the stage view shows for one build: the chords, sections and lyric lines around the playhead with the
// look of each (colour, opacity, scale), and every size, derived from the page's values and the view's size.
#pragma once

#include "sections.h"
#include "sequence.h"
#include "time_units.h"

#include <QRgb>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vensara {

// What the page passes on every build.
struct LiveOverlayInputs {
    CueList cues;
    Ms positionMs = 0;
    std::function<void()> onClose;
    std::string title;
    Ms lengthMs = 0;
    double progressHeight = 20;
    std::optional<int> countInNumber; // none while no count-in is shown
    JumpTarget jumpTarget = JumpTarget::sections;
};

namespace live {
inline constexpr QRgb kAmber = 0xFFF5A524;
inline constexpr QRgb kProgressTrack = 0xFF16181B;
inline constexpr QRgb kLitCardText = 0xFF171109;
inline constexpr QRgb kDarkCard = 0xFF1B1E22;
inline constexpr QRgb kDarkCardText = 0x57FFFFFF;
inline constexpr QRgb kPastPill = 0xFF181B1F;
inline constexpr QRgb kLitPillText = 0xFF181009;
inline constexpr QRgb kPillTextJustPast = 0x94FFFFFF;
inline constexpr QRgb kPillTextPast = 0x75FFFFFF;
inline constexpr QRgb kCurrentNumberCircle = 0x38000000;
inline constexpr QRgb kNumberCircle = 0x1AFFFFFF;
inline constexpr QRgb kPlayedLayer = 0x80FFFFFF;
inline constexpr QRgb kConnectorBright = 0x6BF5A524;
inline constexpr QRgb kConnectorDim = 0x2EFFFFFF;
inline constexpr QRgb kUpcomingLine = 0xFFFFFFFF;
inline constexpr QRgb kEmptyText = 0xFF676F79;

inline constexpr double kCardGap = 14;
inline constexpr double kCardTop = 9;
inline constexpr double kPillGap = 12;
inline constexpr double kPillMargin = 8;   // on each side of a pill in its slot
inline constexpr double kLineFocus = 0.43; // where the current line's middle lies in the lyric area

inline const QString kEmptyTitle = QStringLiteral("No lyrics yet.");
inline const QString kEmptyHint = QStringLiteral("Add lines to the Lyrics lane, or import an SRT file.");
inline const QString kLeaveTooltip = QStringLiteral("Leave live mode (Esc)");
} // namespace live

// The chord card's side for the column width and the band's share (a quarter) of its height.
double cardFor(double width, double bandShare);
// The section pill's width for the column width.
double pillFor(double width);
// The lyric font size for the column width.
double fontFor(double width);

struct LiveSizes {
    double card = 0;
    double chordBand = 0; // 0 without chords
    double pill = 0;      // the pill's height
    double rail = 0;      // 0 without sections
    double pillWidth = 0;
    double lyricHeight = 0; // the lyric area's height as the line formulas see it, at least 120
    double font = 0;
    double lineBox = 0;
    double countIn = 0;
    double fade = 0;
};
LiveSizes liveSizes(double width, double height, bool hasChords, bool hasSections);

// The share of the section in force at `time` already played; 0 without one or when it spans nothing.
double sectionPartAt(std::span<const Cue> sections, Ms time);

struct LiveChordCard {
    QString root;   // the first character, an em dash for an empty chord
    QString suffix; // the rest, empty for a one-character chord
    int offset = 0; // its index minus the current index
    bool sounding = false;
    bool lit = false;
    QRgb fill = 0;
    QRgb text = 0;
    double opacity = 1;
    double scale = 1;
};

struct LiveSectionPill {
    QString label; // in capitals
    std::optional<int> number;
    int offset = 0;
    bool current = false;
    double played = 0; // on the current pill only
    QRgb fill = 0;
    QRgb labelColour = 0;
    QRgb circle = 0;
    double opacity = 1;
    double scale = 1;
};

struct LiveLyricLine {
    QString text;
    bool emphasised = false;    // the current line while it sounds
    bool sungOrCurrent = false; // not after the current line
    QRgb colour = 0;
    double opacity = 1;
    double scale = 1;
};

struct LiveScene {
    double width = 0;
    double height = 0;
    LiveSizes sizes;
    QString title;

    std::vector<LiveChordCard> chords;
    int chordIndex = -1;
    double chordRowLeft = 0;

    std::vector<LiveSectionPill> sections;
    int sectionIndex = -1;
    double sectionPart = 0;
    bool numbered = false;
    std::vector<QRgb> connectors; // between each pill and the next

    std::vector<LiveLyricLine> lines;
    int lyricIndex = -1;
    bool lyricSounding = false;
    double lyricTop = 0; // the top of the column of line boxes in the lyric area

    std::optional<double> progress; // none at a length of 0
    double progressHeight = 0;
    std::optional<QString> countIn;

    bool empty() const { return lines.empty(); }
};

LiveScene liveScene(const LiveOverlayInputs& inputs, double width, double height);

} // namespace vensara
