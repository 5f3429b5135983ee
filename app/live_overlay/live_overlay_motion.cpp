/*
 * Keeps the stage view's animated values between builds and gives their state at a chosen moment.
 * A rebuild stores the new scene, then brings the chord, section and lyric state into step with
 * it: the first values of a new element show at once, and later ones become targets for its
 * tweens. Time comes in as an argument, so frameAt and runningAt only read and can be asked about
 * the same moment repeatedly. State is matched to the scene by list position, so after a rebuild
 * the state lists are as long as the scene's lists, which the painter relies on when it indexes
 * both.
 */
#include "live_overlay_motion.h"

#include <algorithm>
#include <cmath>

namespace vensara {
namespace {

// Elements beyond the new count go; those before it keep their state.
template <typename T> void keepFirst(std::vector<T>& states, std::size_t count) {
    // Erasing is used because resize would need a default constructor, which the element types
    // lack as Tweened has none.
    if (states.size() > count) {
        states.erase(states.begin() + static_cast<std::ptrdiff_t>(count), states.end());
    }
}

} // namespace

// The steady clock does not jump when the system time is set, so an animation can't skip or run
// backwards. Its readings make sense only as differences from one another.
AnimationClock steadyAnimationClock() {
    return [] {
        return std::chrono::duration_cast<AnimationTime>(std::chrono::steady_clock::now().time_since_epoch());
    };
}

// Most of the way is covered early: at t = 0.5 the rest is 0.5 to the fifth power, 0.03125, so the
// value already stands at about 0.969. The clamp keeps a time before the start at 0 and one past
// the end at 1.
double easeOutQuint(double t) {
    const double rest = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - rest * rest * rest * rest * rest;
}

// The channels are taken as signed ints so that a falling channel works too: 200 towards 100 at t
// = 0.25 gives 175. With t from 0 to 1 each result stays between its two ends and so fits a byte.
QRgb lerp(QRgb a, QRgb b, double t) {
    const auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)),
                 channel(qAlpha(a), qAlpha(b)));
}

// The offset begins at rest on the given pill, so the first build shows the rail in place without
// a slide.
SectionRail::SectionRail(int index, double slot)
    : m_slot(slot)
    , m_offset(index * slot) {}

// The slot is stored first because restFor multiplies by it. With a slot of 200 and 5 pills the
// range ends at 800, so index 7, which would rest at 1400, is held to 800. Without pills the range
// is 0 to 0, which keeps the bounds of the clamp in order.
void SectionRail::centre(int index, double slot, std::size_t count, AnimationTime now) {
    m_slot = slot;
    const double last = count == 0 ? 0 : restFor(static_cast<int>(count) - 1);
    const double target = std::clamp(restFor(index), 0.0, last);
    if (std::abs(offsetAt(now) - target) >= 0.5) {
        m_offset.setTarget(target, now);
    }
}

// The old index and width must be read before the scene is replaced, since rebuildSections
// compares them with the new ones to decide whether the rail moves. The three steps then read
// their targets from m_scene.
void LiveMotion::rebuild(LiveScene scene, AnimationTime now) {
    const int previousSection = m_scene.sectionIndex;
    const double previousWidth = m_scene.width;
    m_scene = std::move(scene);
    rebuildChords(now);
    rebuildSections(previousSection, previousWidth, now);
    rebuildLines(now);
}

// Without chords the state is dropped, so chords that come back appear in place instead of sliding
// from an old position.
void LiveMotion::rebuildChords(AnimationTime now) {
    if (m_scene.chords.empty()) {
        m_chordRowLeft.reset();
        m_cards.clear();
        return;
    }
    // A fresh row starts at its target, which makes the setTarget call below a no-op on that
    // build.
    if (!m_chordRowLeft) {
        m_chordRowLeft.emplace(m_scene.chordRowLeft);
    }
    m_chordRowLeft->setTarget(m_scene.chordRowLeft, now);
    const double size = m_scene.sizes.card;
    keepFirst(m_cards, m_scene.chords.size());
    for (std::size_t i = 0; i < m_scene.chords.size(); ++i) {
        const LiveChordCard& card = m_scene.chords[i];
        // Each push makes the list one longer, so the next index equals its size again: with 2
        // cards and 4 chords, i = 2 and i = 3 are both appended. Appended cards start at their
        // targets and need no setTarget.
        if (i == m_cards.size()) {
            m_cards.push_back(Card{Tweened(size), Tweened(card.fill), Tweened(card.text), Tweened(card.scale),
                                   Tweened(card.opacity)});
            continue;
        }
        Card& shown = m_cards[i];
        shown.size.setTarget(size, now);
        shown.fill.setTarget(card.fill, now);
        shown.text.setTarget(card.text, now);
        shown.scale.setTarget(card.scale, now);
        shown.opacity.setTarget(card.opacity, now);
    }
}

// Works like rebuildChords, except that the rail gets a new target only when the current index or
// the view's width changes. Builds that merely advance the playhead within a section leave a
// running slide alone.
void LiveMotion::rebuildSections(int previousIndex, double previousWidth, AnimationTime now) {
    if (m_scene.sections.empty()) {
        m_rail.reset();
        m_pills.clear();
        return;
    }
    const double slot = SectionRail::slotFor(m_scene.sizes.pillWidth);
    if (!m_rail) {
        m_rail.emplace(m_scene.sectionIndex, slot);
    } else if (m_scene.sectionIndex != previousIndex || m_scene.width != previousWidth) {
        m_rail->centre(m_scene.sectionIndex, slot, m_scene.sections.size(), now);
    }
    // The drawn pill is narrower than the width that positions it by a margin on both sides. Only
    // the drawn size is animated here; the spacing comes from the slot.
    const double width = m_scene.sizes.pillWidth - 2 * live::kPillMargin;
    const double height = m_scene.sizes.pill;
    keepFirst(m_pills, m_scene.sections.size());
    for (std::size_t i = 0; i < m_scene.sections.size(); ++i) {
        const LiveSectionPill& pill = m_scene.sections[i];
        if (i == m_pills.size()) {
            m_pills.push_back(Pill{Tweened(width), Tweened(height), Tweened(pill.fill),
                                   Tweened(pill.labelColour), Tweened(pill.scale), Tweened(pill.opacity)});
            continue;
        }
        Pill& shown = m_pills[i];
        shown.width.setTarget(width, now);
        shown.height.setTarget(height, now);
        shown.fill.setTarget(pill.fill, now);
        shown.label.setTarget(pill.labelColour, now);
        shown.scale.setTarget(pill.scale, now);
        shown.opacity.setTarget(pill.opacity, now);
    }
}

// Only the scale and opacity of a line are animated; its text and colour are read from the scene
// and change at once.
void LiveMotion::rebuildLines(AnimationTime now) {
    if (m_scene.lines.empty()) {
        m_lyricTop.reset();
        m_lines.clear();
        return;
    }
    if (!m_lyricTop) {
        m_lyricTop.emplace(m_scene.lyricTop);
    }
    m_lyricTop->setTarget(m_scene.lyricTop, now);
    keepFirst(m_lines, m_scene.lines.size());
    for (std::size_t i = 0; i < m_scene.lines.size(); ++i) {
        const LiveLyricLine& line = m_scene.lines[i];
        if (i == m_lines.size()) {
            m_lines.push_back(Line{Tweened(line.scale), Tweened(line.opacity)});
            continue;
        }
        m_lines[i].scale.setTarget(line.scale, now);
        m_lines[i].opacity.setTarget(line.opacity, now);
    }
}

// The frame points at m_scene instead of copying it, so it must not outlive this object either.
// The lists are filled in scene order, which lets the painter use one index for a shown value and
// its scene element.
LiveFrame LiveMotion::frameAt(AnimationTime now) const {
    LiveFrame frame;
    frame.scene = &m_scene;
    frame.chordRowLeft = m_chordRowLeft ? m_chordRowLeft->valueAt(now) : m_scene.chordRowLeft;
    frame.cards.reserve(m_cards.size());
    for (const Card& card : m_cards) {
        frame.cards.push_back({card.size.valueAt(now), card.fill.valueAt(now), card.text.valueAt(now),
                               card.scale.valueAt(now), card.opacity.valueAt(now)});
    }
    frame.railOffset = m_rail ? m_rail->offsetAt(now) : 0;
    frame.pills.reserve(m_pills.size());
    for (const Pill& pill : m_pills) {
        frame.pills.push_back({pill.width.valueAt(now), pill.height.valueAt(now), pill.fill.valueAt(now),
                               pill.label.valueAt(now), pill.scale.valueAt(now), pill.opacity.valueAt(now)});
    }
    frame.lyricTop = m_lyricTop ? m_lyricTop->valueAt(now) : m_scene.lyricTop;
    frame.lines.reserve(m_lines.size());
    for (const Line& line : m_lines) {
        frame.lines.push_back({line.scale.valueAt(now), line.opacity.valueAt(now)});
    }
    return frame;
}

// Rail and tweens share one lambda because both have a runningAt. At exactly 460 ms a tween no
// longer counts as running, and valueAt gives the target itself from that same moment, so a frame
// drawn once this turns false shows the final values.
bool LiveMotion::runningAt(AnimationTime now) const {
    const auto running = [now](const auto& value) { return value.runningAt(now); };
    if ((m_chordRowLeft && running(*m_chordRowLeft)) || (m_rail && running(*m_rail)) ||
        (m_lyricTop && running(*m_lyricTop))) {
        return true;
    }
    return std::any_of(m_cards.begin(), m_cards.end(),
                       [&](const Card& c) {
                           return running(c.size) || running(c.fill) || running(c.text) || running(c.scale) ||
                                  running(c.opacity);
                       }) ||
           std::any_of(m_pills.begin(), m_pills.end(),
                       [&](const Pill& p) {
                           return running(p.width) || running(p.height) || running(p.fill) ||
                                  running(p.label) || running(p.scale) || running(p.opacity);
                       }) ||
           std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& l) { return running(l.scale) || running(l.opacity); });
}

} // namespace vensara
