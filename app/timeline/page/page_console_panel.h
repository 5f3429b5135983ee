// The console under the transport bar: a header with Clear and Close, and the lines with the newest at the
// bottom edge, coloured by what they report, selectable for copying.
#pragma once

#include "page_console.h"

#include <QColor>
#include <QWidget>

#include <deque>
#include <functional>

class QLabel;
class QScrollArea;

namespace vensara {

class DsIconButton;

class PageConsolePanel : public QWidget {
public:
    static constexpr int kHeaderHeight = 35;
    static constexpr QRgb kFailureColour = 0xFFFF9C9C;
    static constexpr QRgb kMidiColour = 0xFFF5A524;
    static constexpr QRgb kLineColour = 0xFF83D8BF;
    static constexpr QRgb kEmptyColour = 0xFF8A8E98;
    static inline const QString kEmptyText =
        QStringLiteral("\u203A Cue console ready. Transport and cue events appear here.");

    // Failures in red, whatever else they name; lines naming MIDI in amber; the rest in green.
    static QRgb colourOf(const ConsoleLine& line);

    PageConsolePanel(std::function<void()> onClear, std::function<void()> onClose, QWidget* parent = nullptr);

    // The lines, newest first; drawn again only when they changed.
    void showLines(const std::deque<ConsoleLine>& lines);

    DsIconButton* clearButton() const { return m_clear; }
    DsIconButton* closeButton() const { return m_close; }
    QLabel* body() const { return m_body; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::deque<ConsoleLine> m_shown;
    bool m_drawn = false;
    DsIconButton* m_clear;
    DsIconButton* m_close;
    QScrollArea* m_scroll;
    QLabel* m_body;
};

} // namespace vensara
