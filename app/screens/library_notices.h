// The library screen's transient notices: one at a time, floating at the bottom centre of the screen over
// whatever is there, gone after its time; a newer one takes the place of the shown one. The pointer passes
// through to the widgets below.
#pragma once

#include "library_screen_state.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace vensara {

class LibraryNotices : public QWidget {
public:
    // How long a notice without a time of its own stays.
    static constexpr std::chrono::milliseconds kDefaultTime{4000};
    static constexpr int kMargin = 16;
    static constexpr int kMaxWidth = 560;

    // Floats over `parent`, which it follows as it changes size.
    explicit LibraryNotices(QWidget* parent);

    void show(const LibraryNotice& notice);
    // The shown notice's text; empty while none shows.
    QString text() const { return isShowingNotice() ? m_text : QString(); }
    bool isShowingNotice() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect textRect(int width) const;
    void place();

    QString m_text;
    QTimer m_timer;
};

} // namespace vensara
