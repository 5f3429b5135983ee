// One song of the songs list: its number, which is the handle that drags the row, its name, length and
// tempo, and its options.
#pragma once

#include "sequence.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

namespace vensara {

class LibraryViewActions;
class OptionsMenuButton;
class SongRow;

// What a row's number tells its list: the pointer pressed on the number, moved and let go, in global
// coordinates. Moves and the release come wherever the pointer goes once it has pressed the number.
struct SongRowHandle {
    std::function<void(SongRow&, QPointF)> pressed;
    std::function<void(QPointF)> moved;
    std::function<void(QPointF)> released;
};

// "01", "02", … "10", "123": the position from 1, two digits at least.
QString songNumberText(int index);
// "3:05  ·  120 BPM".
QString songDetailText(const Song& song);

class SongRow : public QWidget {
public:
    static constexpr int kHeight = 62;

    SongRow(LibraryViewActions& actions, std::string id, SongRowHandle handle, QWidget* parent = nullptr);

    void setSong(const Song& song);
    // The row's place in the list, from 0.
    void setIndex(int index);
    // Drawn raised while it is dragged.
    void setLifted(bool lifted);

    const std::string& id() const { return m_id; }
    QString numberText() const { return m_number; }
    QString name() const { return m_name; }
    QString detailText() const { return m_detail; }
    // The name as drawn at the present width: at most two lines.
    QStringList shownNameLines() const;
    QWidget* numberHandle() const;
    OptionsMenuButton* menuButton() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Number;

    QRectF textRect() const;

    LibraryViewActions& m_actions;
    std::string m_id;
    SongRowHandle m_callbacks;
    QString m_number;
    QString m_name;
    QString m_detail;
    Number* m_handle;
    OptionsMenuButton* m_menu;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_lifted = false;
};

} // namespace vensara
