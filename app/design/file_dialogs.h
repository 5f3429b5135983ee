// The open and save dialogs of the screens: Qt's on Linux, the system's own (through the file-selection
// plug-in of the host) on Windows.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>

namespace vensara {

struct FileDialogRequest {
    enum class Mode { openOne, openMany, save };
    Mode mode = Mode::openOne;
    // The one filter offered: "Vensara song" with {"*.vnt"}.
    QString filterName;
    QStringList patterns;
    // Empty for the system's own.
    QString acceptLabel;
    // Saving only: the name shown first, and the extension that a name typed without one gets.
    QString suggestedName;
    QString defaultSuffix;
};

// Opens the dialog over `over` without waiting; `done` gets the chosen files, none when cancelled.
void chooseFiles(QWidget* over, const FileDialogRequest& request,
                 std::function<void(std::vector<std::filesystem::path>)> done);

} // namespace vensara
