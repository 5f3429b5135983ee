#include "qt_library_dialogs.h"

#include "name_dialogs.h"

#include <QFileDialog>

namespace vensara {

namespace {

// Opens the dialog once it is set up and hands the one chosen file, or none, to the continuation.
void openForOneFile(QFileDialog* dialog, std::function<void(std::optional<std::filesystem::path>)> done) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty()) {
            done(std::nullopt);
            return;
        }
        done(std::filesystem::path(chosen.first().toStdU16String()));
    });
    dialog->open();
}

} // namespace

QtLibraryDialogs::QtLibraryDialogs(QWidget* over)
    : m_over(over) {}

void QtLibraryDialogs::askName(const std::string& title, const std::string& initial,
                               std::function<void(std::optional<std::string>)> done) {
    nameDialog(
        m_over, QString::fromStdString(title),
        [done = std::move(done)](std::optional<QString> name) {
            done(name ? std::optional<std::string>(name->toStdString()) : std::nullopt);
        },
        QString::fromStdString(initial));
}

void QtLibraryDialogs::confirmDelete(const std::string& title, const std::string& text,
                                     std::function<void(bool)> done) {
    vensara::confirmDelete(m_over, QString::fromStdString(title), QString::fromStdString(text),
                           std::move(done));
}

void QtLibraryDialogs::saveLocation(const std::string& suggestedName,
                                    std::function<void(std::optional<std::filesystem::path>)> done) {
    auto* dialog = new QFileDialog(m_over);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Vensara song (*.vnt)"));
    // A name typed without the extension still gives a file that the import dialog lists.
    dialog->setDefaultSuffix(QStringLiteral("vnt"));
    dialog->selectFile(QString::fromStdString(suggestedName));
    openForOneFile(dialog, std::move(done));
}

void QtLibraryDialogs::openPackage(std::function<void(std::optional<std::filesystem::path>)> done) {
    auto* dialog = new QFileDialog(m_over);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Vensara song (*.vnt *.luntsong)"));
    openForOneFile(dialog, std::move(done));
}

} // namespace vensara
