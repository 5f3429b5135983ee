// The form kit of the dialogs: outlined text fields with a floating label, drop-down lists, switch tiles,
// message cards, and the form that validates its fields when it is submitted.
#pragma once

#include "ds_button.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vensara {

// The message of a text that a field refuses; none when it accepts the text.
using DsFieldValidator = std::function<std::optional<QString>(const QString& text)>;

// The outlined box that fields share: the label floating on its top edge (or resting inside while the field
// is empty and unfocused), and under it the help text or the error, with the counter at the right.
class DsFieldBox : public QWidget {
    Q_OBJECT
public:
    QString label() const { return m_label; }
    QString help() const { return m_help; }
    std::optional<QString> error() const { return m_error; }
    // The message under the box: the error when there is one, else the help text.
    QString supportText() const { return m_error.value_or(m_help); }
    void setError(std::optional<QString> error);
    virtual bool isLabelFloating() const;
    // An icon in the box before the editor.
    void setLeadingIcon(const QIcon& icon);

protected:
    DsFieldBox(QString label, QString help, QWidget* parent);
    // Puts the editor into the box; done once by the field.
    void setEditor(QWidget* editor);
    QWidget* editorWidget() const { return m_editor; }
    virtual QString counterText() const { return {}; }
    virtual void editorFocusChanged() {}
    void supportChanged();

    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF boxRect() const;

    QString m_label;
    QString m_help;
    std::optional<QString> m_error;
    QWidget* m_editor = nullptr;
    QWidget* m_boxArea = nullptr;
    QLabel* m_support = nullptr;
    QLabel* m_counter = nullptr;
};

struct DsTextFieldOptions {
    QString label;
    QString hint; // shown in the empty field once its label floats
    QString help;
    int maxLength = 0; // in UTF-16 code units, as the library counts names; 0 for none. Shows the counter.
    int minLines = 1;  // above 1, the field takes several lines and grows from minLines to maxLines
    int maxLines = 1;
    bool selectAll = true; // the opening text starts selected, so that typing replaces it
    bool numeric = false;  // ask for a numeric keyboard
    DsFieldValidator validator;
};

class DsTextField : public DsFieldBox {
    Q_OBJECT
public:
    DsTextField(const QString& text, DsTextFieldOptions options, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setHint(const QString& hint);
    QString hint() const { return m_options.hint; }
    int maxLength() const { return m_options.maxLength; }
    // Runs the validator: shows its message, or clears the error; gives whether the text is valid.
    bool validate();
    bool isLabelFloating() const override;
    QString counterText() const override;
    void editorFocusChanged() override { refreshHint(); }

    bool isMultiLine() const { return m_textEdit != nullptr; }
    QLineEdit* lineEdit() const { return m_lineEdit; }
    QPlainTextEdit* textEdit() const { return m_textEdit; }
    QWidget* editor() const { return editorWidget(); }

signals:
    void textChanged(const QString& text);
    // Enter in a one-line field.
    void submitted();

private:
    void limitEdit(const QString& edited);
    void limitInsertion(int position, int added);
    void fitLines();
    void refreshHint();

    DsTextFieldOptions m_options;
    QLineEdit* m_lineEdit = nullptr;
    QPlainTextEdit* m_textEdit = nullptr;
    bool m_limiting = false;    // while refusing the end of an insertion
    bool m_settingText = false; // while the text is set rather than typed
    QString m_accepted;         // a one-line field's text before the edit in progress
};

// A drop-down list, with or without a label. The chosen item's text is cut with an ellipsis when the field
// is narrower than it; with no item chosen (current -1) the field shows its hint.
class DsDropDown : public DsFieldBox {
    Q_OBJECT
public:
    DsDropDown(QString label, const QStringList& items, int current, std::function<void(int)> onChanged,
               QString help = {}, QWidget* parent = nullptr);

    int currentIndex() const;
    QStringList items() const;
    void setHint(const QString& hint);
    QString hint() const;
    // Chooses as the user does, calling onChanged when the choice changes.
    void choose(int index);
    QComboBox* comboBox() const { return m_combo; }

private:
    QComboBox* m_combo;
    std::function<void(int)> m_onChanged;
};

// A row with an icon, a title and a subtitle, and a switch at its right; tapping anywhere on it toggles.
// Drawn faded while disabled.
class DsSwitchTile : public QWidget {
    Q_OBJECT
public:
    DsSwitchTile(QString title, QString subtitle, QIcon icon, bool on, std::function<void(bool)> onChanged,
                 QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    QString title() const { return m_title; }
    void toggle();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_title;
    QString m_subtitle;
    QIcon m_icon;
    bool m_on;
    std::function<void(bool)> m_onChanged;
};

// A raised card for one item of a list: an icon, a text, and trailing elements (buttons); tapping the card
// outside them calls onTap.
class DsMessageCard : public QWidget {
    Q_OBJECT
public:
    DsMessageCard(QIcon icon, QString text, QList<QWidget*> trailing, std::function<void()> onTap,
                  QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    std::function<void()> m_onTap;
};

// A column of fields and other elements; the fields it holds are validated together when the form is
// submitted, never while typing.
class DsForm : public QWidget {
    Q_OBJECT
public:
    explicit DsForm(QWidget* parent = nullptr);

    void add(QWidget* element);
    // Elements side by side, sharing the width equally.
    void addRow(const QList<QWidget*>& elements);
    // Validates every text field that the form shows (hidden ones are left alone) and moves the focus to the
    // first invalid one; gives whether all are valid.
    bool validate();
};

// An icon at the theme's icon size, in the colour.
QLabel* dsIconLabel(const QIcon& icon, QRgb colour);
// Text in a form's grey note style, wrapped.
QLabel* dsFormNote(const QString& text, QRgb colour = 0xFF9AA1AA, QWidget* parent = nullptr);
// The accent "SAVE" button of the form dialogs.
DsButton* dsSaveButton(const QString& tooltip, std::function<void()> onPressed, QWidget* parent = nullptr);

} // namespace vensara
