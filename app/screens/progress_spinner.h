// A circular progress indicator without a known end: an amber arc turning round, animated only while shown.
#pragma once

#include <QTimer>
#include <QWidget>

namespace vensara {

class ProgressSpinner : public QWidget {
public:
    static constexpr int kSide = 36;
    static constexpr int kFrameMs = 33;

    explicit ProgressSpinner(QWidget* parent = nullptr);
    bool isTurning() const { return m_frames.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_frames;
    int m_frame = 0;
};

} // namespace vensara
