// A widget that runs its action when the left button is pressed and released on it: a tap, as the library's
// tiles and the strip's song take it.
#pragma once

#include <QWidget>

#include <functional>

namespace vensara {

class TapArea : public QWidget {
public:
    explicit TapArea(std::function<void()> onTapped, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTapped;
    bool m_pressed = false;
};

} // namespace vensara
