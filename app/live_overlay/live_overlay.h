// The stage view over the whole timeline page while live mode is on: the song's chords, sections and lyric
// lines around the playhead, the count-in, the title, the progress and a button that leaves live mode. The
// page hands it its present values on every rebuild; position changes show through the animations.
#pragma once

#include "live_overlay_motion.h"
#include "live_overlay_paint.h"
#include "live_overlay_scene.h"

#include <QTimer>
#include <QWidget>

namespace vensara {

class DsIconButton;

class LiveOverlay : public QWidget {
    Q_OBJECT
public:
    explicit LiveOverlay(AnimationClock clock = steadyAnimationClock(), QWidget* parent = nullptr);

    // The page's values of this build; animations head for the new targets from where they stand.
    void rebuild(LiveOverlayInputs inputs);

    // The values shown now; valid until the next build.
    LiveFrame shownFrame() const { return m_motion.frameAt(m_clock()); }
    DsIconButton* leaveButton() const { return m_leave; }
    bool animating() const { return m_motion.runningAt(m_clock()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeScene();
    void leave();

    AnimationClock m_clock;
    LiveOverlayInputs m_inputs;
    bool m_given = false; // whether a build has handed values yet
    LiveMotion m_motion;
    LivePainter m_painter;
    QTimer m_frames; // draws a frame after a build and every frame while an animation runs
    DsIconButton* m_leave;
};

} // namespace vensara
