// The outlined text button of the library's failure text: amber text inside a thin rounded outline, with a
// faint amber wash while hovered or pressed.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace vensara {

class OutlinedButton : public QWidget {
public:
    OutlinedButton(const QString& text, std::function<void()> onPressed, QWidget* parent = nullptr);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_text;
    std::function<void()> m_onPressed;
    bool m_pressed = false;
    bool m_hovered = false;
};

} // namespace vensara
