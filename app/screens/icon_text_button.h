// A system button that shows an icon before its text, in the text's colour.
#pragma once

#include "ds_button.h"

namespace vensara {

class IconTextButton : public DsButton {
public:
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 8;

    IconTextButton(const QIcon& icon, const QString& text, std::function<void()> onPressed,
                   DsButtonKind kind = DsButtonKind::normal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_leading;
};

} // namespace vensara
