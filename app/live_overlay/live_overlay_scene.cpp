/*
 * Turns the cues, position and length from the page into one complete scene of plain values,
 * holding nothing between calls. liveScene filters the cues into three lists, derives the sizes
 * first because the row positions depend on them, then finds the current chord, section and lyric.
 * Every element gets its look from its offset, which is its index minus the current one: negative
 * is past, zero current, positive upcoming. The chord row and lyric column are placed by their
 * first element, so that the current one lands at a fixed focus point.
 */
#include "live_overlay_scene.h"

#include "text_cues.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vensara {
namespace {

constexpr double kLineOpacityAhead[] = {0.7, 0.5, 0.38, 0.3}; // one to four lines after the current one

// The largest index whose section starts at or before the time, -1 when none does.
int sectionIndexAt(std::span<const Cue> sections, Ms time) {
    // The scan runs to the end of the list, so of two sections starting together the later one
    // wins. A section's end is not looked at: it stays in force through a gap until the next one
    // starts.
    int found = -1;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].timeMs() <= time) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

LiveChordCard chordCard(const Cue& chord, int offset, bool sounding) {
    LiveChordCard card;
    const QString text = QString::fromStdString(chord.name());
    if (text.isEmpty()) {
        card.root = QStringLiteral("\u2014");
    } else {
        // One user-perceived character, so that an accidental written as a combining mark stays with its
        // root.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        // The text is not empty here, so the root takes at least one character: F#m7 splits into F
        // and #m7.
        const qsizetype end = graphemes.toNextBoundary();
        card.root = text.left(end);
        card.suffix = text.mid(end);
    }
    card.offset = offset;
    card.sounding = offset == 0 && sounding;
    // Upcoming cards are lit as well as the sounding one. A current chord that has stopped
    // sounding turns dark but keeps full opacity and size.
    card.lit = card.sounding || offset > 0;
    card.fill = card.lit ? live::kAmber : live::kDarkCard;
    card.text = card.lit ? live::kLitCardText : live::kDarkCardText;
    // Cards ahead fade by 0.2 a step, 0.8 then 0.6, and stay at 0.2 from the fourth on. The scale
    // below falls by 0.05 a step and stays at 0.75 from the fifth.
    card.opacity = offset == 0 ? 1 : offset < 0 ? 0.44 : std::clamp(1 - 0.2 * offset, 0.2, 1.0);
    card.scale = card.sounding ? 1.02
                 : offset == 0 ? 1
                 : offset < 0  ? 0.75
                               : std::clamp(1 - 0.05 * offset, 0.75, 1.0);
    return card;
}

LiveSectionPill sectionPill(const Cue& section, int number, int offset, bool numbered, double played) {
    LiveSectionPill pill;
    pill.label = QString::fromStdString(section.name()).toUpper();
    if (numbered) {
        pill.number = number;
    }
    pill.offset = offset;
    pill.current = offset == 0;
    // The caller passes the same share to every pill, so it is dropped here for all but the
    // current one.
    pill.played = pill.current ? std::clamp(played, 0.0, 1.0) : 0;
    pill.fill = offset >= 0 ? live::kAmber : live::kPastPill;
    pill.labelColour = offset >= 0    ? live::kLitPillText
                       : offset == -1 ? live::kPillTextJustPast
                                      : live::kPillTextPast;
    pill.circle = pill.current ? live::kCurrentNumberCircle : live::kNumberCircle;
    pill.opacity = offset == 0 ? 1 : offset < 0 ? 0.7 : std::clamp(1 - 0.2 * offset, 0.2, 1.0);
    pill.scale = pill.current ? 1.02 : 1;
    return pill;
}

LiveLyricLine lyricLine(const Cue& lyric, int offset, bool sounding) {
    LiveLyricLine line;
    line.text = QString::fromStdString(lyric.name());
    line.emphasised = offset == 0 && sounding;
    line.sungOrCurrent = offset <= 0;
    line.colour = line.sungOrCurrent ? live::kAmber : live::kUpcomingLine;
    if (offset < 0) {
        line.opacity = 0.42;
    } else if (offset == 0) {
        // A current line that is not sounding is as faint as a past one, but differs from upcoming
        // lines by its amber colour.
        line.opacity = sounding ? 1 : 0.42;
    } else if (offset <= 4) {
        // The branch bounds keep the index between 0 and 3: the next line reads 0.7, the fourth
        // 0.3, and later ones fall to 0.25 below.
        line.opacity = kLineOpacityAhead[offset - 1];
    } else {
        line.opacity = 0.25;
    }
    line.scale = line.emphasised ? 1 : 0.79;
    return line;
}

} // namespace

double cardFor(double width, double bandShare) {
    // The width sets the side unless the band is too low for it. At 1920 by 1080 the width gives
    // 108 and the band allows 252, so the card is 108. In a very low view the floor of 44 wins,
    // even if the band is then lower than the card.
    return std::min(std::clamp(0.068 * width, 78.0, 108.0), std::max(bandShare - 18, 44.0));
}

double pillFor(double width) {
    return std::clamp(0.19 * width, 180.0, 280.0);
}

double fontFor(double width) {
    return std::clamp(0.03 * width, 26.0, 48.0);
}

LiveSizes liveSizes(double width, double height, bool hasChords, bool hasSections) {
    LiveSizes sizes;
    // The card is sized even without chords, because the count-in size is derived from it.
    sizes.card = cardFor(width, 0.25 * height);
    sizes.chordBand = hasChords ? std::min(0.25 * height, sizes.card + 18) : 0;
    sizes.pill = std::clamp(0.1 * height - 10, 26.0, 50.0);
    sizes.rail = hasSections ? std::min(0.1 * height, sizes.pill + 18) : 0;
    sizes.pillWidth = pillFor(width);
    // Takes the band and rail computed above, each 0 when its lane is empty. At 1920 by 1080 with
    // both shown this is 1080 - 126 - 68 = 886. The floor of 120 can exceed the space really left
    // in a low view.
    sizes.lyricHeight = std::max(height - sizes.chordBand - sizes.rail, 120.0);
    sizes.font = fontFor(width);
    sizes.lineBox = 2.51 * sizes.font;
    sizes.countIn = 1.89 * sizes.card;
    sizes.fade = std::max(0.22 * sizes.lyricHeight, 70.0);
    return sizes;
}

double sectionPartAt(std::span<const Cue> sections, Ms time) {
    const int index = sectionIndexAt(sections, time);
    if (index < 0) {
        return 0;
    }
    const Cue& section = sections[static_cast<std::size_t>(index)];
    const Ms span = section.spanMs();
    // Guards the division below. Past the section's end the clamp holds the share at 1 until
    // another section starts.
    if (span <= 0) {
        return 0;
    }
    return std::clamp(static_cast<double>(time - section.timeMs()) / static_cast<double>(span), 0.0, 1.0);
}

LiveScene liveScene(const LiveOverlayInputs& inputs, double width, double height) {
    const std::vector<Cue> lyrics = textCues(inputs.cues, EventKind::lyric);
    const std::vector<Cue> chords = textCues(inputs.cues, EventKind::chord);
    const std::vector<Cue> sections = sectionsOf(inputs.cues);
    const Ms at = inputs.positionMs;

    LiveScene scene;
    scene.width = width;
    scene.height = height;
    scene.sizes = liveSizes(width, height, !chords.empty(), !sections.empty());
    scene.title = QString::fromStdString(inputs.title);

    scene.chordIndex = static_cast<int>(textIndexAt(chords, at));
    const bool chordSounding = textSounding(chords, at);
    for (std::size_t i = 0; i < chords.size(); ++i) {
        scene.chords.push_back(chordCard(chords[i], static_cast<int>(i) - scene.chordIndex, chordSounding));
    }
    const double card = scene.sizes.card;
    // Centres the current card by shifting the row one card and gap per index. With a width of
    // 1920, cards of 108 and index 2 this is 960 - 54 - 2 * 122 = 662. Index -1 puts the first
    // card one step right of the centre.
    scene.chordRowLeft = width / 2 - card / 2 - scene.chordIndex * (live::kCardGap + card);

    scene.sectionIndex = sectionIndexAt(sections, at);
    scene.sectionPart = sectionPartAt(sections, at);
    scene.numbered = inputs.jumpTarget == JumpTarget::sections;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const int offset = static_cast<int>(i) - scene.sectionIndex;
        scene.sections.push_back(
            sectionPill(sections[i], static_cast<int>(i) + 1, offset, scene.numbered, scene.sectionPart));
        if (i + 1 < sections.size()) {
            // This connector joins pill i to the next, so it touches the current pill when either
            // i or i + 1 is current. At section index -1 the offsets start at 1 and none is
            // bright.
            const bool touchesCurrent = offset == 0 || offset == -1;
            scene.connectors.push_back(touchesCurrent ? live::kConnectorBright : live::kConnectorDim);
        }
    }

    scene.lyricIndex = static_cast<int>(textIndexAt(lyrics, at));
    scene.lyricSounding = textSounding(lyrics, at);
    for (std::size_t i = 0; i < lyrics.size(); ++i) {
        scene.lines.push_back(
            lyricLine(lyrics[i], static_cast<int>(i) - scene.lyricIndex, scene.lyricSounding));
    }
    const double box = scene.sizes.lineBox;
    // Solved so that the middle of the current line's box lies at the focus share of the lyric
    // height, whatever the index.
    scene.lyricTop = live::kLineFocus * scene.sizes.lyricHeight - box / 2 - scene.lyricIndex * box;

    scene.progressHeight = inputs.progressHeight;
    // Without a positive length the progress stays unset, which also avoids dividing by zero; a
    // position past the end shows as full.
    if (inputs.lengthMs > 0) {
        scene.progress = std::clamp(static_cast<double>(at) / static_cast<double>(inputs.lengthMs), 0.0, 1.0);
    }
    if (inputs.countInNumber) {
        scene.countIn = QString::number(*inputs.countInNumber);
    }
    return scene;
}

} // namespace vensara
