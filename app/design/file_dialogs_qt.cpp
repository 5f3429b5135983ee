/*
 * Builds a new QFileDialog for each request, shows it over the given widget and returns at once.
 * The request is read only before that return; the callback moves into the connection, runs once
 * the dialog finishes and gets the selection as paths.
 */
#include "file_dialogs.h"

#include <QFileDialog>

namespace vensara {

void chooseFiles(QWidget* over, const FileDialogRequest& request,
                 std::function<void(std::vector<std::filesystem::path>)> done) {
    using Mode = FileDialogRequest::Mode;
    auto* dialog = new QFileDialog(over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(request.mode == Mode::save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(request.mode == Mode::save       ? QFileDialog::AnyFile
                        : request.mode == Mode::openMany ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
    if (!request.acceptLabel.isEmpty()) {
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    }
    // Qt takes the patterns from the parentheses, separated by spaces: "Vensara song" with
    // {"*.vnt"} gives "Vensara song (*.vnt)".
    dialog->setNameFilter(request.filterName + QStringLiteral(" (") +
                          request.patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    if (request.mode == Mode::save) {
        dialog->setDefaultSuffix(request.defaultSuffix);
        dialog->selectFile(request.suggestedName);
    }
    // The finished signal also comes on a cancel, so done is then called with an empty list.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        std::vector<std::filesystem::path> chosen;
        if (result == QDialog::Accepted) {
            for (const QString& file : dialog->selectedFiles()) {
                chosen.emplace_back(file.toStdU16String());
            }
        }
        done(std::move(chosen));
    });
    dialog->open();
}

} // namespace vensara
