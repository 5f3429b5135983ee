// A tap outside a text field while it has the focus: the field lets the focus go and the owner hears of it.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace vensara {

class OutsideTap : public QObject {
public:
    // Owned by the field; `onTap` runs after the field has let the focus go.
    OutsideTap(QWidget* field, std::function<void()> onTap);
    ~OutsideTap() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Presses;

    void pressed(QObject* target);

    QWidget* m_field;
    std::function<void()> m_onTap;
    // Watches every press while the field has the focus.
    std::unique_ptr<Presses> m_presses;
};

} // namespace vensara
