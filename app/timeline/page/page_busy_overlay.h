// Over the whole page while it is busy (loading the song's audio, importing files): the page dimmed behind
// a progress indicator and the busy text. The page blurs itself beneath it.
#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;

namespace vensara {

class PageBusyOverlay : public QWidget {
public:
    static constexpr QRgb kDim = qRgba(0x17, 0x18, 0x1B, 136);
    static constexpr double kBlurRadius = 5;

    explicit PageBusyOverlay(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QWidget* indicator() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Indicator;

    Indicator* m_indicator;
    QLabel* m_text;
};

} // namespace vensara
