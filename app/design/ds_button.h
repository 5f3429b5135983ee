// The system's buttons: DsButton with a text or an icon, and the square DsIconButton.
#pragma once

#include "button_look.h"
#include "ds_paint.h"

#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vensara {

class DsToolTip;

struct DsButtonOptions {
    DsButtonKind kind = DsButtonKind::normal;
    bool latched = false; // drawn held down
    int minHeight = 30;
    QMargins padding{12, 0, 12, 0};
    int radius = 3;
    QString tooltip;
};

class DsButton : public QWidget {
    Q_OBJECT
public:
    // No onPressed makes the button disabled.
    DsButton(const QString& text, std::function<void()> onPressed, DsButtonOptions options = {},
             QWidget* parent = nullptr);
    DsButton(const QIcon& icon, int iconSize, std::function<void()> onPressed, DsButtonOptions options = {},
             QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    void setLatched(bool latched);
    void setKind(DsButtonKind kind);
    void setIcon(const QIcon& icon);
    bool isButtonEnabled() const { return static_cast<bool>(m_onPressed); }
    DsButtonState state() const;
    // The look it is heading to, and the one it shows now (they differ while the change animates).
    DsButtonLook targetLook() const { return dsButtonLook(m_options.kind, state()); }
    DsButtonLook shownLook() const;
    DsToolTip* toolTipControl() const { return m_toolTip; }
    const DsButtonOptions& options() const { return m_options; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setUp();
    void stateChanged();
    void applyShadow(const DsButtonLook& look);
    QRectF faceRect(double offset) const;
    void paintButton(QPainter& painter, const DsButtonLook& look) const;

    QString m_text;
    QIcon m_icon;
    int m_iconSize = 16;
    std::function<void()> m_onPressed;
    DsButtonOptions m_options;
    bool m_pressed = false;
    bool m_hovered = false;
    DsButtonLook m_from;
    DsButtonLook m_to;
    QVariantAnimation m_animation;
    QPointer<DsShadow> m_shadow;
    DsPixmapCache m_cache;
    DsToolTip* m_toolTip = nullptr;
};

struct DsIconButtonOptions {
    DsButtonKind kind = DsButtonKind::normal;
    bool latched = false;
    int size = 30;
    bool round = false;
    int iconSize = 16;
    QString tooltip;
};

// A square button holding an icon: no padding, corner radius half the side when round, else 3.
class DsIconButton : public DsButton {
    Q_OBJECT
public:
    DsIconButton(const QIcon& icon, std::function<void()> onPressed, DsIconButtonOptions options = {},
                 QWidget* parent = nullptr);
};

// The close icon of the dialogs, drawn as a cross.
QIcon dsCloseIcon();

// Sets the button's tooltip text only when it differs: a rebuild that sets it again would restart its
// animation.
void showTooltip(DsButton& button, const QString& text);

} // namespace vensara
