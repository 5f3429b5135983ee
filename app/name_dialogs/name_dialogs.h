// The small dialogs that the library screen and the timeline page share: one that asks for a name and one
// that confirms a deletion. Both open without waiting and hand their answer to a continuation.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vensara {

class DsDialog;

inline constexpr int kNameMaxLength = 80;

// Asks for a name over the window of `context`; the field starts with `initial`, wholly selected. The
// continuation gets the trimmed name, or none when the dialog was dismissed.
DsDialog* nameDialog(QWidget* context, const QString& title,
                     std::function<void(std::optional<QString>)> onClosed, const QString& initial = {});

// Asks whether to delete; the continuation gets true only when "Delete" was pressed.
DsDialog* confirmDelete(QWidget* context, const QString& title, const QString& text,
                        std::function<void(bool)> onClosed);

} // namespace vensara
