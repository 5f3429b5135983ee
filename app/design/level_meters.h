// The input and output level meters of the audio engine, polled every 50 ms; while shown they keep the input
// monitor running on the chosen input.
#pragma once

#include "ds_paint.h"
#include "meter_logic.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace vensara {

// One labelled bar.
struct MeterBar {
    QString label;
    double level = 0;
    QColor colour;

    void paint(QPainter& painter, const QRectF& row) const;
};

class LevelMeters : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 150;
    static constexpr int kHeight = 40;

    // The source must outlive the meters, which stop its input monitor when they go away.
    explicit LevelMeters(LevelMeterSource& source, MeterClock clock = steadyMeterClock(),
                         QWidget* parent = nullptr);
    ~LevelMeters() override;

    const LevelMeterModel& model() const { return m_model; }
    bool isPolling() const { return m_timer.isActive(); }
    // One poll, as the timer does it.
    void tick();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void takeRoom();
    void paintMeters(QPainter& painter) const;

    LevelMeterSource& m_source;
    LevelMeterModel m_model;
    QTimer m_timer;
    DsPixmapCache m_cache;
};

} // namespace vensara
