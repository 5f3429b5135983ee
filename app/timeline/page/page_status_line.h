// The line at the page's foot: the engine lamp and the last report in at most two lines.
#pragma once

#include <QColor>
#include <QWidget>

#include <string>

namespace vensara {

class DsLed;

class PageStatusLine : public QWidget {
public:
    static constexpr QRgb kPlayingColour = 0xFF83D17E;
    static constexpr QRgb kIdleColour = 0xFF676F79;

    explicit PageStatusLine(QWidget* parent = nullptr);

    // Green and lit while playing; otherwise grey, lit while the engine is ready.
    void rebuild(const std::string& statusText, bool playing, bool engineReady);

    DsLed* lamp() const { return m_lamp; }
    QString text() const;
    // The lines drawn: at most two, the second cut with an ellipsis when the text needs more.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Text;

    DsLed* m_lamp;
    Text* m_text;
};

} // namespace vensara
