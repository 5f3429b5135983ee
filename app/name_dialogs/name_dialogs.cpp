/*
 * Opens two small dialogs and turns the untyped result of each into a typed answer for the
 * caller's continuation. The buttons pass a QString or a bool to finish, and the close callback
 * casts the std::any back, so the two types must agree. An empty result means that the dialog was
 * dismissed.
 */
#include "name_dialogs.h"

#include "ds_dialog.h"
#include "ds_form_fields.h"

#include <QLabel>
#include <QPointer>

namespace vensara {

DsDialog* nameDialog(QWidget* context, const QString& title,
                     std::function<void(std::optional<QString>)> onClosed, const QString& initial) {
    auto* form = new DsForm;
    auto* field = new DsTextField(initial, {.label = QStringLiteral("Name"),
                                            .maxLength = kNameMaxLength,
                                            .validator = [](const QString& text) -> std::optional<QString> {
                                                // Tests the trimmed text because submit hands over
                                                // the trimmed text; otherwise blanks alone would
                                                // yield an empty name.
                                                if (text.trimmed().isEmpty()) {
                                                    return QStringLiteral("Enter a name");
                                                }
                                                return std::nullopt;
                                            }});
    form->add(field);
    // The button handlers are built before the dialog exists, so they share a pointer that is
    // filled in once open returns. The QPointer turns null when the dialog is destroyed, and a
    // late submit then does nothing.
    auto dialog = std::make_shared<QPointer<DsDialog>>();
    const auto submit = [form, field, dialog] {
        if (*dialog != nullptr && form->validate()) {
            (*dialog)->finish(field->text().trimmed());
        }
    };
    // Return in the field and the Save button run the same closure, so both validate. With the
    // form as context the connection ends when the form is destroyed.
    QObject::connect(field, &DsTextField::submitted, form, submit);
    *dialog = DsDialog::open(context,
                             {.title = title,
                              .body = form,
                              .actions = {dsSaveButton(QStringLiteral("Save"), submit)},
                              .bodyWidth = 380},
                             [onClosed = std::move(onClosed)](std::any result) {
                                 onClosed(result.has_value()
                                              ? std::optional<QString>(std::any_cast<QString>(result))
                                              : std::nullopt);
                             });
    field->editor()->setFocus(Qt::PopupFocusReason);
    return *dialog;
}

DsDialog* confirmDelete(QWidget* context, const QString& title, const QString& text,
                        std::function<void(bool)> onClosed) {
    auto dialog = std::make_shared<QPointer<DsDialog>>();
    // Makes one handler per button, each with its own fixed answer.
    const auto answer = [dialog](bool yes) {
        return [dialog, yes] {
            if (*dialog != nullptr) {
                (*dialog)->finish(yes);
            }
        };
    };
    QLabel* body = dsFormNote(text, 0xFFC7CCD2);
    *dialog = DsDialog::open(
        context,
        {.title = title,
         .body = body,
         .actions = {new DsButton(QStringLiteral("Cancel"), answer(false)),
                     new DsButton(QStringLiteral("Delete"), answer(true), {.kind = DsButtonKind::danger})},
         .bodyWidth = 380},
        [onClosed = std::move(onClosed)](std::any result) {
            // has_value is tested first, since any_cast throws on an empty result; dismissal thus
            // gives false, just like Cancel.
            onClosed(result.has_value() && std::any_cast<bool>(result));
        });
    return *dialog;
}

} // namespace vensara
