/*
 * Shows one song as a row with its number, its name and detail, and an options menu, and turns
 * clicks into library actions. The setters store the shown texts and flags and repaint when
 * something differs, so a list can call them at every rebuild. Left presses on the number go to
 * the list's callbacks, which decide between a drag and a tap, while those on the rest of the row
 * open the song on release.
 */
#include "song_row.h"

#include "design_system.h"
#include "elided_text.h"
#include "library_texts.h"
#include "library_view_actions.h"
#include "options_menu_button.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vensara {

namespace {

constexpr int kNumberLeft = 8;
constexpr int kNumberWidth = 40;
// The text starts at 8 + 40 + 8 = 56, clear of the number.
constexpr int kTextLeft = kNumberLeft + kNumberWidth + 8;
constexpr int kMenuRight = 12;
constexpr double kDetailGap = 3;

QFont nameFont() {
    return dsFont(13, 500);
}

QFont detailFont() {
    return dsFont(10, 400, 0.6);
}

} // namespace

QString songNumberText(int index) {
    // Positions count from 0 and numbers from 1, padded to two digits: 0 gives 01, 9 gives 10 and
    // 99 gives 100.
    return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString songDetailText(const Song& song) {
    return QString::fromStdString(durationLabel(song.duration)) + QStringLiteral("  ·  ") +
           QString::number(song.bpm) + QStringLiteral(" BPM");
}

// The number in amber monospaced type, and the handle by which the row is dragged.
class SongRow::Number : public QWidget {
public:
    Number(const SongRowHandle& handle, SongRow& row)
        : QWidget(&row)
        , m_handle(handle)
        , m_row(row) {
        setFont(dsMonoFont(16));
        setCursor(Qt::OpenHandCursor);
    }

    void setText(const QString& text) {
        if (text != m_text) {
            m_text = text;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor(ds::kPrimary));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        m_down = true;
        setCursor(Qt::ClosedHandCursor);
        // Positions are passed in global coordinates because the row moves under the pointer
        // during a drag, which would shift local ones.
        m_handle.pressed(m_row, event->globalPosition());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Qt keeps sending moves to the pressed widget even when the pointer leaves it, so the
        // drag goes on outside the number.
        if (m_down) {
            m_handle.moved(event->globalPosition());
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_down || event->button() != Qt::LeftButton) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        m_down = false;
        setCursor(Qt::OpenHandCursor);
        // The list may rebuild and so drop this row, so the handle is told last.
        const auto released = m_handle.released;
        released(event->globalPosition());
    }

private:
    // These refer to the row's own copy of the callbacks and to the row, which is the parent
    // widget and so deletes this one.
    const SongRowHandle& m_handle;
    SongRow& m_row;
    QString m_text;
    bool m_down = false;
};

// The id stays the same for the row's life, and the menu's entries read it when they run. The
// number is given the member copy of the callbacks, since the parameter is gone after
// construction.
SongRow::SongRow(LibraryViewActions& actions, std::string id, SongRowHandle handle, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_id(std::move(id))
    , m_callbacks(std::move(handle))
    , m_handle(new Number(m_callbacks, *this))
    , m_menu(new OptionsMenuButton(
          QStringLiteral("Song options"),
          {{QStringLiteral("Rename"), [this] { m_actions.songAction(m_id, "rename"); }},
           {QStringLiteral("Export song…"), [this] { m_actions.songAction(m_id, "export"); }},
           {QStringLiteral("Delete"), [this] { m_actions.songAction(m_id, "delete"); }}},
          this)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    m_handle->setGeometry(kNumberLeft, 0, kNumberWidth, kHeight);
}

QWidget* SongRow::numberHandle() const {
    return m_handle;
}

void SongRow::setSong(const Song& song) {
    const QString name = QString::fromStdString(song.name);
    const QString detail = songDetailText(song);
    // The texts are compared as shown, so a change in the song that alters neither of them causes
    // no repaint.
    if (name != m_name || detail != m_detail) {
        m_name = name;
        m_detail = detail;
        update();
    }
}

void SongRow::setIndex(int index) {
    const QString number = songNumberText(index);
    if (number != m_number) {
        m_number = number;
        m_handle->setText(number);
    }
}

void SongRow::setLifted(bool lifted) {
    if (lifted != m_lifted) {
        m_lifted = lifted;
        update();
    }
}

QRectF SongRow::textRect() const {
    // A row 400 wide with a menu 26 wide ends the text at 400 - 12 - 26 - 12 = 350, which leaves
    // 294 for it. In a very narrow row the width stops at 0 instead of going negative.
    const double right = width() - kMenuRight - m_menu->width() - 12;
    return {static_cast<double>(kTextLeft), 0, std::max(0.0, right - kTextLeft),
            static_cast<double>(height())};
}

QStringList SongRow::shownNameLines() const {
    // The painting uses these same lines, at most two, so what is reported here is what is drawn.
    return elidedLines(m_name, nameFont(), textRect().width(), 2);
}

void SongRow::resizeEvent(QResizeEvent* event) {
    m_menu->move(width() - kMenuRight - m_menu->width(), (height() - m_menu->height()) / 2);
    QWidget::resizeEvent(event);
}

// The name's lines and the detail below them stand as one block, centred in the row's height.
void SongRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all(rect());
    // A lifted row gets its own background and outline, so it stands out from the rows it passes
    // over; the hover wash and the dividing line are left out.
    if (m_lifted) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(all, QColor(ds::kDialogBackground));
        painter.setPen(QPen(dsWithOpacity(ds::kPrimary, 0.6), 1));
        painter.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        if (m_hovered) {
            painter.fillRect(all, dsWithOpacity(0xFFFFFFFF, 0.035));
        }
        painter.fillRect(QRectF(0, height() - 1, width(), 1), dsWithOpacity(0xFF000000, 0.35));
    }

    const QRectF text = textRect();
    const QStringList lines = shownNameLines();
    const QFontMetricsF name(nameFont());
    const QFontMetricsF detail(detailFont());
    // Lines after the first add the line spacing, not the height: two lines of height 16 and
    // spacing 17 take 33. At least one line is counted, even for an empty list.
    const double nameHeight = name.height() + (std::max<qsizetype>(1, lines.size()) - 1) * name.lineSpacing();
    // With that name block and a detail 12 high, the whole is 33 + 3 + 12 = 48, so a row 60 high
    // would start it at 6.
    double top = (height() - (nameHeight + kDetailGap + detail.height())) / 2;
    painter.setFont(nameFont());
    painter.setPen(QColor(ds::kTitleText));
    for (const QString& line : lines) {
        painter.drawText(QRectF(text.left(), top, text.width(), name.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        top += name.lineSpacing();
    }
    // The loop has stepped a full line spacing past the last line, so this turns that step back
    // into the line's height and adds the gap: from 40 to 40 + 16 - 17 + 3 = 42.
    top += name.height() - name.lineSpacing() + kDetailGap;
    painter.setFont(detailFont());
    painter.setPen(QColor(ds::kSmallText));
    painter.drawText(QRectF(text.left(), top, text.width(), detail.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     detail.elidedText(m_detail, Qt::ElideRight, text.width()));
}

// A left press on the number is accepted there and doesn't reach the row, so one click can't open
// the song twice.
void SongRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
}

void SongRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    // Letting go outside the row cancels the click.
    if (rect().contains(event->position().toPoint())) {
        // Opening may rebuild the list, so it runs last.
        const std::string id = m_id;
        m_actions.openSong(id);
    }
}

void SongRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SongRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace vensara
