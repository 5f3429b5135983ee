// Text cut to a number of lines with an ellipsis, as the library's names are shown.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vensara {

// The text wrapped at word boundaries (anywhere inside a word too long for a line) into lines of at most
// `width`; when it needs more than `maxLines`, the last line holds the rest, cut with an ellipsis.
QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines);

// A label that shows its text in at most `maxLines` lines of its width, cut with an ellipsis; it asks for
// the height of all its lines and for no width of its own.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(const QFont& font, QColor colour, int maxLines = 1, Qt::Alignment alignment = Qt::AlignLeft,
                QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The lines as drawn at the present width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int heightOf(int lines) const;

    QString m_text;
    QColor m_colour;
    int m_maxLines;
    Qt::Alignment m_alignment;
};

} // namespace vensara
