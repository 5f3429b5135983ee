/*
 * Builds the dialogs' form widgets: a drawn outline box around a borderless Qt editor, the text
 * field and drop-down list based on it, the switch tile, the message card and the form that
 * validates its text fields together. The box paints frame and label itself and learns of focus
 * changes through an event filter on the editor. In a text field an edit first passes the length
 * limit, then the counter, hint and outline are brought up to date and textChanged is emitted.
 * Errors appear when validate() or setError() is called, not by typing. Callbacks run after the
 * widget's own state has changed.
 */
#include "ds_form_fields.h"

#include "design_theme.h"
#include "ds_paint.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vensara {

namespace {

// The floating label sits on the box's top edge; this much of it rises above the box.
constexpr int kLabelRise = 7;
constexpr double kBoxRadius = 6;
constexpr int kBoxPaddingX = 12;
constexpr int kEditorMinHeight = 20;

QFont floatingLabelFont() {
    return dsSmallLabelFont();
}

QFont restingLabelFont() {
    return dsFont(12, 400, 0.8);
}

void setLabelColour(QLabel* label, QRgb colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    label->setPalette(palette);
}

// Editors inside the box draw no frame or fill of their own: the box is theirs.
const QString kBareEditorSheet = QStringLiteral(
    "QLineEdit, QPlainTextEdit, QComboBox { background: transparent; border: none; padding: 0px; }");

// Shows the chosen text, or the hint, cut with an ellipsis to the width it has; the hint, and the text of a
// disabled list, in the muted colour.
class ElidingComboBox : public QComboBox {
public:
    // Only a click or a key while it has the focus changes the choice: a wheel turned over it on its way
    // through a panel or a dialog scrolls what holds it instead.
    ElidingComboBox() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const bool hinting = currentIndex() < 0;
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // Taken before the option's text is cleared: the style draws the control without text, and
        // the elided text is drawn separately below.
        const QString text = hinting ? placeholderText() : option.currentText;
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (hinting || !isEnabled()) {
            painter.setPen(QColor(ds::kMutedText));
        }
        // The same inset rectangle gives both the place and the width to cut to, so a field 120
        // wide cuts its text at 118.
        const QRect line = field.adjusted(1, 0, -1, 0);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, line.width()));
    }
};

} // namespace

DsFieldBox::DsFieldBox(QString label, QString help, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_help(std::move(help)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    // The label's rise needs room above the box inside this widget, or its upper half would be
    // clipped; without a label the box starts at the very top.
    column->setContentsMargins(0, m_label.isEmpty() ? 0 : kLabelRise, 0, 0);
    column->setSpacing(4);
    m_boxArea = new QWidget;
    auto* boxRow = new QHBoxLayout(m_boxArea);
    // paintEvent uses the top margin of 9 again to put the resting label on the editor's first
    // line, so change both together.
    boxRow->setContentsMargins(kBoxPaddingX, 9, kBoxPaddingX - 2, 8);
    column->addWidget(m_boxArea);
    auto* supportRow = new QHBoxLayout;
    supportRow->setContentsMargins(kBoxPaddingX, 0, kBoxPaddingX, 0);
    m_support = dsLabel(QString(), dsSmallBodyFont(), ds::kSmallText);
    m_support->setWordWrap(true);
    m_counter = dsLabel(QString(), dsSmallBodyFont(), ds::kSmallText);
    supportRow->addWidget(m_support, 1);
    supportRow->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(supportRow);
    // Runs after addLayout has made the labels children of this widget, since showing a label
    // without a parent would open it as a window. The virtual counterText() still resolves to the
    // base version here, so a field's counter is empty until setEditor().
    supportChanged();
}

// The derived constructor calls this after storing its editor pointer, because supportChanged()
// then reaches the field's own counterText(), which reads the editor's text. The layout makes the
// editor a child of the box area, and the event filter reports its focus changes.
void DsFieldBox::setEditor(QWidget* editor) {
    m_editor = editor;
    editor->setMinimumHeight(kEditorMinHeight);
    m_boxArea->layout()->addWidget(editor);
    editor->installEventFilter(this);
    supportChanged();
}

// An empty optional clears the error and brings the help text back. An error holding an empty
// string still counts as one: the message line is hidden, but the outline and label take the error
// colour.
void DsFieldBox::setError(std::optional<QString> error) {
    m_error = std::move(error);
    supportChanged();
    update();
}

// The base box keeps its label on the edge, which is what a drop-down list gets; the text field
// overrides this to let the label rest inside.
bool DsFieldBox::isLabelFloating() const {
    return true;
}

// The cast relies on the constructor having given the box area a QHBoxLayout. Inserting at the
// front pushes the editor right, so the icon can be set before or after the editor.
void DsFieldBox::setLeadingIcon(const QIcon& icon) {
    auto* row = static_cast<QHBoxLayout*>(m_boxArea->layout());
    row->insertWidget(0, dsIconLabel(icon, ds::kIcon));
    row->insertSpacing(1, 10);
}

void DsFieldBox::supportChanged() {
    m_support->setText(supportText());
    m_support->setVisible(!supportText().isEmpty());
    setLabelColour(m_support, m_error ? ds::kError : ds::kSmallText);
    const QString counter = counterText();
    m_counter->setText(counter);
    m_counter->setVisible(!counter.isEmpty());
}

// The half-pixel inset centres a one-pixel pen on whole pixels, which keeps the outline sharp: an
// area 100 by 40 at (0, 7) gives a box 99 by 39 at (0.5, 7.5).
QRectF DsFieldBox::boxRect() const {
    return QRectF(m_boxArea->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
}

// Paints the fill, then the label, then the outline with a gap where the label crosses it. The
// editor is a child widget and so is drawn on top afterwards.
void DsFieldBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = boxRect();
    const bool focused = m_editor != nullptr && m_editor->hasFocus();
    // An error wins over focus, here and in the pen width below: a focused field with an error
    // keeps the thin error outline.
    const QRgb border = m_error ? ds::kError : focused ? ds::kFieldFocusedBorder : ds::kFieldBorder;

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(ds::kFieldFill));
    painter.drawRoundedRect(box, kBoxRadius, kBoxRadius);

    QRectF gap;
    if (!m_label.isEmpty() && isLabelFloating()) {
        painter.setFont(floatingLabelFont());
        const QFontMetricsF metrics(painter.font());
        // Centred on the box's top edge: with a font 14 high, 7 lie above the edge, which is the
        // room that kLabelRise reserves. The gap is 3 wider on each side so that the outline does
        // not touch the letters.
        const QRectF text(box.left() + kBoxPaddingX - 2, box.top() - metrics.height() / 2,
                          metrics.horizontalAdvance(m_label) + 1, metrics.height());
        gap = text.adjusted(-3, 0, 3, 0);
        painter.setPen(QColor(m_error ? ds::kError : ds::kPrimary));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_label);
    } else if (!m_label.isEmpty() && m_editor != nullptr) {
        // Resting inside the empty field, where its text would start.
        painter.setFont(restingLabelFont());
        // The height is capped at one line of the editor's font plus 2, so that in a taller
        // multi-line editor the label rests on the first line and not in the middle.
        const QRectF line(box.left() + kBoxPaddingX, m_boxArea->y() + 9, box.width() - 2 * kBoxPaddingX,
                          std::min<double>(m_editor->height(), QFontMetricsF(m_editor->font()).height() + 2));
        painter.setPen(QColor(m_error ? ds::kError : ds::kSmallText));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }

    painter.save();
    // The gap stays null when no label floats, and the outline is then drawn whole. Otherwise the
    // clip is the widget's area minus the gap, so one rounded rectangle can be drawn without
    // splitting its path.
    if (!gap.isNull()) {
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath hole;
        hole.addRect(gap);
        painter.setClipPath(outside.subtracted(hole));
    }
    painter.setPen(QPen(QColor(border), focused && !m_error ? 1.5 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, kBoxRadius, kBoxRadius);
    painter.restore();
}

// Focus decides the outline's colour and may move the label, so the field is told first and then
// repainted. The event is passed on, not consumed, because the editor needs it too.
bool DsFieldBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        editorFocusChanged();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

// The label and help are copied into the base, since the options are moved into m_options only
// after the base is built. Later code must read m_options, not the emptied parameter.
DsTextField::DsTextField(const QString& text, DsTextFieldOptions options, QWidget* parent)
    : DsFieldBox(options.label, options.help, parent)
    , m_options(std::move(options)) {
    const Qt::InputMethodHints hints = m_options.numeric ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone;
    // Either count above 1 makes the field multi-line. Just one of m_lineEdit and m_textEdit is
    // set from here on, and the other methods test which one.
    if (m_options.minLines <= 1 && m_options.maxLines <= 1) {
        m_lineEdit = new QLineEdit;
        m_lineEdit->setFrame(false);
        m_lineEdit->setStyleSheet(kBareEditorSheet);
        m_lineEdit->setInputMethodHints(hints);
        // Set before the signals are connected, so the opening text is neither limited nor
        // announced through textChanged.
        m_lineEdit->setText(text);
        m_accepted = text;
        if (m_options.selectAll && !text.isEmpty()) {
            m_lineEdit->selectAll();
        } else {
            m_lineEdit->setCursorPosition(static_cast<int>(m_lineEdit->text().size()));
        }
        connect(m_lineEdit, &QLineEdit::textEdited, this, &DsTextField::limitEdit);
        // After a refused edit the line edit may still report the refused text: the field reports what it
        // holds.
        connect(m_lineEdit, &QLineEdit::textChanged, this, [this] {
            supportChanged();
            refreshHint();
            update();
            emit textChanged(m_lineEdit->text());
        });
        connect(m_lineEdit, &QLineEdit::returnPressed, this, &DsTextField::submitted);
        setEditor(m_lineEdit);
    } else {
        m_textEdit = new QPlainTextEdit;
        m_textEdit->setFrameShape(QFrame::NoFrame);
        m_textEdit->setStyleSheet(kBareEditorSheet);
        m_textEdit->viewport()->setAutoFillBackground(false);
        // Tab moves on to the next field as in a one-line editor, instead of inserting a tab
        // character.
        m_textEdit->setTabChangesFocus(true);
        m_textEdit->setInputMethodHints(hints);
        m_textEdit->document()->setDocumentMargin(0);
        m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A longer text that the field opens with stays whole: only what the user adds is limited.
        m_settingText = true;
        m_textEdit->setPlainText(text);
        m_settingText = false;
        QTextCursor cursor = m_textEdit->textCursor();
        cursor.movePosition(QTextCursor::End);
        // The selection runs from the end back to the start, which leaves the caret at the
        // beginning of the text.
        if (m_options.selectAll) {
            cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
        }
        m_textEdit->setTextCursor(cursor);
        connect(m_textEdit->document(), &QTextDocument::contentsChange, this,
                [this](int position, int, int added) { limitInsertion(position, added); });
        connect(m_textEdit, &QPlainTextEdit::textChanged, this, [this] {
            // While limitInsertion() removes the excess, the change is an intermediate step and is
            // not announced.
            if (m_limiting) {
                return;
            }
            fitLines();
            supportChanged();
            refreshHint();
            update();
            emit textChanged(this->text());
        });
        setEditor(m_textEdit);
        fitLines();
    }
    refreshHint();
}

QString DsTextField::text() const {
    return m_lineEdit != nullptr ? m_lineEdit->text() : m_textEdit->toPlainText();
}

// The text is taken whole even when it is longer than maxLength. QLineEdit does not emit
// textEdited for setText(), so m_accepted must be set by hand, or the next edit would be compared
// with an outdated text; the multi-line editor needs the flag to keep limitInsertion() out.
void DsTextField::setText(const QString& text) {
    if (m_lineEdit != nullptr) {
        m_accepted = text;
        m_lineEdit->setText(text);
    } else {
        m_settingText = true;
        m_textEdit->setPlainText(text);
        m_settingText = false;
    }
}

void DsTextField::setHint(const QString& hint) {
    m_options.hint = hint;
    refreshHint();
}

// Without a validator each text is valid, and an error set earlier is cleared.
bool DsTextField::validate() {
    const std::optional<QString> message =
        m_options.validator ? m_options.validator(text()) : std::optional<QString>();
    setError(message);
    return !message.has_value();
}

bool DsTextField::isLabelFloating() const {
    return editorWidget()->hasFocus() || !text().isEmpty();
}

// Counts UTF-16 units, so a character outside the basic plane counts as 2. A field opened with 45
// units and a limit of 40 shows "45/40".
QString DsTextField::counterText() const {
    if (m_options.maxLength <= 0) {
        return {};
    }
    return QStringLiteral("%1/%2").arg(text().size()).arg(m_options.maxLength);
}

// Compares the edited text with m_accepted to find what was added, then trims the end of that
// part. With a limit of 5, "abcd" edited to "abXYZcd" has 2 unchanged units on each side and 3
// added; it is 2 over, so 1 is kept and the result is "abXcd" with the caret at 3.
void DsTextField::limitEdit(const QString& edited) {
    // Keeps of what an edit adds only what the limit leaves room for. Unlike the line edit's own maximum
    // length this leaves a longer text that the field opened with whole, and lets the user shorten it.
    if (m_options.maxLength <= 0 || edited.size() <= m_options.maxLength ||
        edited.size() <= m_accepted.size()) {
        // Shortening is accepted even above the limit: with a limit of 5, a text of 8 cut to 7
        // passes, and 7 becomes the length that the next edit is measured against.
        m_accepted = edited;
        return;
    }
    // The edit put the added text between what it left unchanged at the start and at the end.
    qsizetype start = 0;
    // From here on the edited text is longer than m_accepted, so the bound on m_accepted keeps
    // both indexes in range.
    while (start < m_accepted.size() && edited.at(start) == m_accepted.at(start)) {
        ++start;
    }
    qsizetype end = 0;
    // Stops where the unchanged start begins, so no unit is counted twice: "aa" edited to "aaa"
    // gives start 2, end 0 and one added unit.
    while (end < m_accepted.size() - start &&
           edited.at(edited.size() - 1 - end) == m_accepted.at(m_accepted.size() - 1 - end)) {
        ++end;
    }
    // Never half a character on either side of the added text.
    if (start > 0 && edited.at(start - 1).isHighSurrogate()) {
        // Two different characters can share their first surrogate; the shared half then belongs
        // to the added text, so that the pair is kept or dropped as one.
        --start;
    }
    if (end > 0 && edited.at(edited.size() - end).isLowSurrogate()) {
        --end;
    }
    const qsizetype added = edited.size() - start - end;
    // Goes to 0 when the text was already over the limit by more than was added: with a limit of
    // 5, one unit typed into a text of 8 is 4 over, and nothing of it is kept.
    qsizetype kept = std::max<qsizetype>(0, added - (edited.size() - m_options.maxLength));
    if (kept > 0 && edited.at(start + kept - 1).isHighSurrogate()) {
        --kept;
    }
    // m_accepted is updated before setText(), whose textChanged handler runs at once. The call
    // does not come back here, as it emits no textEdited.
    m_accepted = edited.left(start + kept) + edited.right(end);
    m_lineEdit->setText(m_accepted);
    // setText() leaves the caret at the end of the text; this puts it back right after what was
    // kept.
    m_lineEdit->setCursorPosition(static_cast<int>(start + kept));
}

// Works on the positions the document reports. With a limit of 5, "XYZ" inserted at 2 into "abcd"
// gives length 7 and excess 2; end is 5 and from is 3, so "YZ" is removed and "abXcd" remains.
void DsTextField::limitInsertion(int position, int added) {
    // Keeps of an insertion only what the limit leaves room for, as a one-line field does: the end of the
    // inserted text is dropped.
    if (m_options.maxLength <= 0 || m_limiting || m_settingText || added <= 0) {
        return;
    }
    // The document counts one more character than its text: the closing paragraph separator. An insertion
    // into an empty document counts that separator among the added characters too.
    const int length = m_textEdit->document()->characterCount() - 1;
    const int excess = length - m_options.maxLength;
    if (excess <= 0) {
        return;
    }
    const int end = std::min(position + added, length);
    // Removes no more than was inserted, so a text that was too long before the insertion keeps
    // its old content.
    int from = end - std::min(excess, end - position);
    const QString all = m_textEdit->toPlainText();
    if (from > 0 && from < all.size() && all.at(from).isLowSurrogate()) {
        --from; // never half a character
    }
    // Keeps the removal from being limited again or announced by the textChanged handler.
    m_limiting = true;
    QTextCursor cursor(m_textEdit->document());
    cursor.setPosition(from);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_limiting = false;
    m_textEdit->setTextCursor([&] {
        QTextCursor caret = m_textEdit->textCursor();
        caret.setPosition(from);
        return caret;
    }());
}

// The layout of a QPlainTextEdit gives its document height in lines, not pixels, so it can be
// clamped to the line counts directly. With 2 to 6 lines allowed, a text of 9 lines gets the
// height of 6 and scrolls. Taking the larger count as upper bound keeps std::clamp valid when
// maxLines is below minLines.
void DsTextField::fitLines() {
    const QFontMetricsF metrics(m_textEdit->font());
    const int lines =
        std::clamp(static_cast<int>(m_textEdit->document()->documentLayout()->documentSize().height()),
                   m_options.minLines, std::max(m_options.minLines, m_options.maxLines));
    m_textEdit->setFixedHeight(static_cast<int>(std::ceil(lines * metrics.lineSpacing())) + 4);
}

// A label resting inside the empty field occupies the hint's place, so the hint waits until the
// label floats. A field without a label shows it from the start.
void DsTextField::refreshHint() {
    const QString shown = isLabelFloating() || label().isEmpty() ? m_options.hint : QString();
    if (m_lineEdit != nullptr) {
        m_lineEdit->setPlaceholderText(shown);
    } else {
        m_textEdit->setPlaceholderText(shown);
    }
}

DsDropDown::DsDropDown(QString label, const QStringList& items, int current,
                       std::function<void(int)> onChanged, QString help, QWidget* parent)
    : DsFieldBox(std::move(label), std::move(help), parent)
    , m_combo(new ElidingComboBox)
    , m_onChanged(std::move(onChanged)) {
    m_combo->setStyleSheet(kBareEditorSheet);
    m_combo->addItems(items);
    // Adding items to an empty combo box selects the first one, so the choice, including -1 for
    // none, is set afterwards. It also comes before the connection, so the opening choice does not
    // call onChanged.
    m_combo->setCurrentIndex(current);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_onChanged && index >= 0) {
            m_onChanged(index);
        }
    });
    setEditor(m_combo);
}

int DsDropDown::currentIndex() const {
    return m_combo->currentIndex();
}

QStringList DsDropDown::items() const {
    QStringList result;
    for (int i = 0; i < m_combo->count(); ++i) {
        result << m_combo->itemText(i);
    }
    return result;
}

void DsDropDown::setHint(const QString& hint) {
    m_combo->setPlaceholderText(hint);
}

QString DsDropDown::hint() const {
    return m_combo->placeholderText();
}

// Choosing the current item again changes nothing and calls nothing; choosing -1 clears the
// choice, and the handler's index check keeps that from onChanged.
void DsDropDown::choose(int index) {
    m_combo->setCurrentIndex(index);
}

DsSwitchTile::DsSwitchTile(QString title, QString subtitle, QIcon icon, bool on,
                           std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
    , m_icon(std::move(icon))
    , m_on(on)
    , m_onChanged(std::move(onChanged)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The state flips before the callback runs, so isOn() already gives the new value inside it. A
// call from code notifies just as a click does.
void DsSwitchTile::toggle() {
    m_on = !m_on;
    update();
    if (m_onChanged) {
        m_onChanged(m_on);
    }
}

QSize DsSwitchTile::sizeHint() const {
    return {260, 54};
}

void DsSwitchTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(hasFocus() ? ds::kFieldFocusedBorder : ds::kFieldBorder), 1));
    painter.setBrush(QColor(ds::kFieldFill));
    painter.drawRoundedRect(box, kBoxRadius, kBoxRadius);

    const double middle = height() / 2.0;
    painter.drawPixmap(QPointF(14, middle - ds::kIconSize / 2.0),
                       dsTintedIcon(m_icon, ds::kIconSize, QColor(ds::kIcon), devicePixelRatioF()));

    constexpr double kTrackWidth = 36;
    constexpr double kTrackHeight = 20;
    // Measured from the right edge: a tile 260 wide has its track from 210 to 246. The texts get
    // what is left between the icon and the track, less 12 on each side.
    const QRectF track(width() - 14 - kTrackWidth, middle - kTrackHeight / 2, kTrackWidth, kTrackHeight);
    const double textLeft = 14 + ds::kIconSize + 12;
    const double textWidth = track.left() - 12 - textLeft;
    painter.setFont(dsBodyFont());
    painter.setPen(QColor(ds::kTitleText));
    painter.drawText(QRectF(textLeft, middle - 18, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setFont(dsSmallBodyFont());
    painter.setPen(QColor(ds::kSmallText));
    painter.drawText(QRectF(textLeft, middle + 1, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(m_subtitle, Qt::ElideRight, textWidth));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(m_on ? ds::kSwitchTrackOn : ds::kSwitchTrackOff));
    painter.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
    const double thumb = kTrackHeight - 4;
    // The thumb is 16 across and stays 2 inside the track: with a track from 210 to 246 its left
    // edge is at 228 when on and 212 when off.
    const double thumbLeft = m_on ? track.right() - 2 - thumb : track.left() + 2;
    painter.setBrush(QColor(ds::kSliderThumb));
    painter.drawEllipse(QRectF(thumbLeft, track.top() + 2, thumb, thumb));
}

// Acts on release, and only inside the tile, so a press can be cancelled by dragging off it. Qt
// sends no mouse events to a disabled widget, so that needs no check here.
void DsSwitchTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
    }
}

void DsSwitchTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        toggle();
        return;
    }
    // Other keys go to the base class, which lets them travel on to the parent, such as a dialog
    // waiting for Escape.
    QWidget::keyPressEvent(event);
}

DsMessageCard::DsMessageCard(QIcon icon, QString text, QList<QWidget*> trailing, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 6, 5);
    row->setSpacing(10);
    row->addWidget(dsIconLabel(icon, ds::kIcon));
    // Reads m_text because the parameter was moved from above. The stretch of 1 gives the text the
    // spare width and pushes the trailing elements to the right edge.
    row->addWidget(dsLabel(m_text, dsMonoFont(13), ds::kBodyText), 1);
    for (QWidget* element : trailing) {
        row->addWidget(element);
    }
    setMinimumHeight(40);
}

void DsMessageCard::tap() {
    if (m_onTap) {
        m_onTap();
    }
}

void DsMessageCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    dsPaintCardFace(painter, rect(), kBoxRadius);
}

void DsMessageCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

DsForm::DsForm(QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
}

// The layout makes the form the element's parent. Because the element is shown here, one that
// should start hidden has to be hidden after it is added.
void DsForm::add(QWidget* element) {
    static_cast<QVBoxLayout*>(layout())->addWidget(element);
    // Shown at once rather than when the event loop next runs, so that the form's size counts it now.
    element->show();
}

void DsForm::addRow(const QList<QWidget*>& elements) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // In the form before the elements go in, so that they are never shown as windows of their own.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    for (QWidget* element : elements) {
        // Aligned at the top so that boxes stay level when one field grows taller, for example by
        // an error message under it.
        row->addWidget(element, 1, Qt::AlignTop);
        element->show();
    }
}

bool DsForm::validate() {
    DsTextField* firstInvalid = nullptr;
    // Elements just added to a shown form become visible only once the event loop runs: what counts is
    // whether the field or one of its parents up to the form was hidden on purpose.
    const auto hiddenOnPurpose = [this](const QWidget* field) {
        for (const QWidget* w = field; w != nullptr && w != this; w = w->parentWidget()) {
            // Both tests are needed: a widget not yet shown also counts as hidden, and show() sets
            // the explicit attribute just as hide() does.
            if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden()) {
                return true;
            }
        }
        return false;
    };
    for (DsTextField* field : findChildren<DsTextField*>()) {
        if (hiddenOnPurpose(field)) {
            continue;
        }
        // validate() stands first in the condition so that it runs for each field that is not
        // skipped, even after an invalid one was found; swapped, later fields would not show their
        // errors.
        if (!field->validate() && firstInvalid == nullptr) {
            firstInvalid = field;
        }
    }
    if (firstInvalid != nullptr) {
        firstInvalid->editor()->setFocus(Qt::OtherFocusReason);
    }
    return firstInvalid == nullptr;
}

QLabel* dsIconLabel(const QIcon& icon, QRgb colour) {
    auto* label = new QLabel;
    // The label is not on a screen yet, so the icon is rendered for the application's highest
    // pixel ratio. Needs a running QApplication.
    label->setPixmap(dsTintedIcon(icon, ds::kIconSize, QColor(colour), qApp->devicePixelRatio()));
    label->setFixedSize(ds::kIconSize, ds::kIconSize);
    return label;
}

QLabel* dsFormNote(const QString& text, QRgb colour, QWidget* parent) {
    QLabel* note = dsLabel(text, dsSmallBodyFont(), colour);
    note->setParent(parent);
    note->setWordWrap(true);
    return note;
}

DsButton* dsSaveButton(const QString& tooltip, std::function<void()> onPressed, QWidget* parent) {
    return new DsButton(QStringLiteral("SAVE"), std::move(onPressed),
                        DsButtonOptions{.kind = DsButtonKind::accent, .tooltip = tooltip}, parent);
}

} // namespace vensara
