// The stage view's animations: every shown value heads for the newest build's target over 460 ms with an
// ease-out-quint curve, from wherever it stands when the target changes; a build that keeps a target leaves
// its change running.
#pragma once

#include "live_overlay_scene.h"

#include <QRgb>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace vensara {

using AnimationTime = std::chrono::microseconds;
// The time that the animations follow; tests pass one they move by hand.
using AnimationClock = std::function<AnimationTime()>;
AnimationClock steadyAnimationClock();

inline constexpr AnimationTime kLiveAnimationTime = std::chrono::milliseconds(460);

double easeOutQuint(double t);

inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
// Channel by channel, alpha included.
QRgb lerp(QRgb a, QRgb b, double t);

// One animated value.
template <typename T> class Tweened {
public:
    explicit Tweened(T value)
        : m_from(value)
        , m_to(value) {}

    // Heads for `target` from the value shown at `now`; the target it already heads for changes nothing.
    void setTarget(T target, AnimationTime now) {
        if (target == m_to) {
            return;
        }
        m_from = valueAt(now);
        m_to = target;
        m_start = now;
    }
    T valueAt(AnimationTime now) const {
        if (!m_start) {
            return m_to;
        }
        const double t = static_cast<double>((now - *m_start).count()) / kLiveAnimationTime.count();
        return t >= 1 ? m_to : lerp(m_from, m_to, easeOutQuint(t));
    }
    bool runningAt(AnimationTime now) const { return m_start && now - *m_start < kLiveAnimationTime; }
    T target() const { return m_to; }

private:
    T m_from;
    T m_to;
    std::optional<AnimationTime> m_start; // none until the first change
};

// The scroll position of the section rail, which only the rail itself moves: it starts centred on the
// current pill and slides to the current pill's rest whenever the current index or the width changes.
class SectionRail {
public:
    SectionRail(int index, double slot);

    // A slot is a pill's width and the gap after it.
    static double slotFor(double pillWidth) { return pillWidth + live::kPillGap; }
    // The scroll offset that centres pill i.
    double restFor(int index) const { return index * m_slot; }
    // Heads for the current pill's rest held within the scroll range of `count` pills, unless the rail
    // already stands within half a pixel of it.
    void centre(int index, double slot, std::size_t count, AnimationTime now);
    double offsetAt(AnimationTime now) const { return m_offset.valueAt(now); }
    bool runningAt(AnimationTime now) const { return m_offset.runningAt(now); }
    double slot() const { return m_slot; }

private:
    double m_slot;
    Tweened<double> m_offset;
};

// The values of one element as shown at a moment.
struct ShownCard {
    double size = 0;
    QRgb fill = 0;
    QRgb text = 0;
    double scale = 1;
    double opacity = 1;
};
struct ShownPill {
    double width = 0;
    double height = 0;
    QRgb fill = 0;
    QRgb label = 0;
    double scale = 1;
    double opacity = 1;
};
struct ShownLine {
    double scale = 1;
    double opacity = 1;
};

// The newest scene with every animated value as shown at one moment.
struct LiveFrame {
    const LiveScene* scene = nullptr;
    double chordRowLeft = 0;
    std::vector<ShownCard> cards;
    double railOffset = 0;
    std::vector<ShownPill> pills;
    double lyricTop = 0;
    std::vector<ShownLine> lines;
};

// The animation state of the whole view between builds. Elements keep their state by their place in the
// list, as the view's parts do; a part that is not built (no chords, no sections, no lyric lines) forgets it.
class LiveMotion {
public:
    // Takes a build's scene: an element shows its first values at once and animates towards later ones.
    void rebuild(LiveScene scene, AnimationTime now);
    // The shown values at `now`; valid until the next build.
    LiveFrame frameAt(AnimationTime now) const;
    bool runningAt(AnimationTime now) const;
    const LiveScene& scene() const { return m_scene; }

private:
    struct Card {
        Tweened<double> size;
        Tweened<QRgb> fill;
        Tweened<QRgb> text;
        Tweened<double> scale;
        Tweened<double> opacity;
    };
    struct Pill {
        Tweened<double> width;
        Tweened<double> height;
        Tweened<QRgb> fill;
        Tweened<QRgb> label;
        Tweened<double> scale;
        Tweened<double> opacity;
    };
    struct Line {
        Tweened<double> scale;
        Tweened<double> opacity;
    };

    void rebuildChords(AnimationTime now);
    void rebuildSections(int previousIndex, double previousWidth, AnimationTime now);
    void rebuildLines(AnimationTime now);

    LiveScene m_scene;
    std::optional<Tweened<double>> m_chordRowLeft;
    std::vector<Card> m_cards;
    std::optional<SectionRail> m_rail;
    std::vector<Pill> m_pills;
    std::optional<Tweened<double>> m_lyricTop;
    std::vector<Line> m_lines;
};

} // namespace vensara
