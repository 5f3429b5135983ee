// A row of widgets that wraps onto further lines when it runs out of width, each line aligned to the start
// or centred, its items centred vertically in the line.
#pragma once

#include <QLayout>
#include <QList>

namespace vensara {

class WrappingRow : public QLayout {
public:
    explicit WrappingRow(Qt::Alignment lineAlignment = Qt::AlignLeft, int spacing = 8, int lineSpacing = 6,
                         QWidget* parent = nullptr);
    ~WrappingRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    // One line holding every item.
    QSize sizeHint() const override;
    // The widest item.
    QSize minimumSize() const override;

private:
    // Lays the items out in the rectangle, moving them only when `apply`; gives the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    Qt::Alignment m_lineAlignment;
    int m_spacing;
    int m_lineSpacing;
};

} // namespace vensara
