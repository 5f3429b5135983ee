// Text cut with an ellipsis, as the library's names are shown.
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

// A one-line label that cuts its text with an ellipsis to its width, and asks for no width of its own.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(const QFont& font, QColor colour, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The text as drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
};

} // namespace vensara
