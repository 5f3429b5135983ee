/*
 * Makes a line edit with its text selected whole, or with the caret at the end, as for an empty
 * text.
 */
#include "design_system.h"

#include <QLineEdit>

namespace vensara {

QLineEdit* fieldFor(const QString& text, bool selectAll, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    if (selectAll && !text.isEmpty()) {
        field->selectAll();
    } else {
        field->setCursorPosition(static_cast<int>(text.size()));
    }
    return field;
}

} // namespace vensara
