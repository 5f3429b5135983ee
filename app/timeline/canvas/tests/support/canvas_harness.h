// A canvas on the offscreen platform, attached to the fake page, with the pointer driven by events of its own
// and the double-click window on a clock that the test moves.
#pragma once

#include "fake_page.h"
#include "timeline_canvas.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <string>
#include <vector>

namespace vensara {

inline Cue makeCue(CueData data) {
    return Cue(std::move(data));
}

// A minute-long song without cues whose default lanes have a second audio sublane after the first.
inline Song sublaneSong() {
    Song song;
    song.chosenDuration = 60000;
    std::vector<TimelineLane> lanes = song.lanes.toVector();
    const auto audio1 =
        std::find_if(lanes.begin(), lanes.end(), [](const auto& l) { return l.id == "audio-1"; });
    lanes.insert(audio1 + 1, TimelineLane{.id = "audio-2", .name = "Audio Cues 2"});
    song.lanes = LaneList(lanes);
    return song;
}

struct CanvasHarness {
    FakePage page;
    TimelineCanvas canvas;
    std::int64_t now = 1000;

    explicit CanvasHarness(Song song, QSize size = {1400, 700})
        : page(std::move(song))
        , canvas(page.args()) {
        page.attach(canvas);
        canvas.gestures().setClock([this] { return now; });
        canvas.resize(size);
        canvas.show();
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Lets the double-click window pass, so that a waiting click is reported.
    void passWindow() {
        now += 1000;
        canvas.gestures().poll();
    }

    const Cue& cue(std::string_view id) const {
        const auto& cues = page.song.cues;
        for (const Cue& c : cues) {
            if (c.id() == id) {
                return c;
            }
        }
        throw std::out_of_range(std::string(id));
    }

    // A point of the lane content box (its own coordinates) at a time, in a lane's row; whole pixels, as the
    // pointer gives them.
    QPointF inLane(Ms t, std::string_view laneId, double dy = 0) const {
        const LaneRow* row = canvas.laneLayout().rowOf(laneId);
        const double y = row ? row->top + row->height / 2 : 0;
        return QPointF(
            QPointF(canvas.xOf(t) - canvas.horizontalOffset(), y + dy - canvas.verticalOffset()).toPoint());
    }
    // A point of the header box at a time and a height in the band.
    QPointF inHeader(Ms t, double y) const {
        return QPointF(QPointF(canvas.xOf(t) - canvas.headerOffset(), y).toPoint());
    }

    void send(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                         : type == QEvent::MouseMove
                                             ? (m_held ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton)
                                             : Qt::MouseButtons(button);
        m_held = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                 (type == QEvent::MouseMove && m_held);
        QMouseEvent event(type, at, target->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    }

    void click(QWidget* target, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(target, QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
        send(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, modifiers);
    }

    // Qt's own order of a double-click: press, release, double-click, release.
    void doubleClick(QWidget* target, QPointF at) {
        click(target, at);
        send(target, QEvent::MouseButtonDblClick, at);
        send(target, QEvent::MouseButtonRelease, at);
    }

    // A drag in steps from one point to another, released at the end.
    void drag(QWidget* target, QPointF from, QPointF to, int steps = 4) {
        send(target, QEvent::MouseButtonPress, from);
        for (int i = 1; i <= steps; ++i) {
            send(target, QEvent::MouseMove, from + (to - from) * (static_cast<double>(i) / steps));
        }
        send(target, QEvent::MouseButtonRelease, to);
    }

    long count(const std::string& call) const {
        return std::count(page.calls.begin(), page.calls.end(), call);
    }

    void save(const char* name) {
        settle();
        canvas.grab().save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + QString::fromLatin1(name));
    }

private:
    bool m_held = false;
};

} // namespace vensara
