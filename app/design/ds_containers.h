// The containers that frame content: wells, cards, headers, bars, sections and rules.
#pragma once

#include <QGradientStops>
#include <QMargins>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace vensara {

// An inset tray: the child inside a box of the given vertical gradient and corner radius.
class DsWell : public QWidget {
    Q_OBJECT
public:
    DsWell(QWidget* child, QMargins padding, double radius, QGradientStops gradient,
           QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    QGradientStops m_gradient;
};

// A raised card holding the child.
class DsCard : public QWidget {
    Q_OBJECT
public:
    DsCard(QWidget* child, QMargins padding, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Paints the raised bar of headers: a gradient with a dark line below.
void paintDsHeaderBar(QPainter& painter, const QRectF& rect);

// A bar at least 36 high: the title in upper case, cut with an ellipsis, and the trailing element at the
// right.
class DsPanelHeader : public QWidget {
    Q_OBJECT
public:
    DsPanelHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_title;
    QLabel* m_label;
};

// The children in one row, each at its own width unless its size policy expands horizontally: those share
// the free width; without one the row ends in free space.
class DsTopBar : public QWidget {
    Q_OBJECT
public:
    explicit DsTopBar(const QList<QWidget*>& children, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class DsRule : public QWidget {
    Q_OBJECT
public:
    explicit DsRule(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A titled column: the title in upper case beside a rule, the description, then the content.
class DsSection : public QWidget {
    Q_OBJECT
public:
    DsSection(const QString& title, QWidget* content, const QString& description = {},
              QWidget* parent = nullptr);
    QString shownTitle() const;
    QString shownDescription() const;

private:
    QLabel* m_title;
    QString m_descriptionText;
    QLabel* m_description = nullptr;
};

} // namespace vensara
