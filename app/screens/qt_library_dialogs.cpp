/*
 * Answers the library's questions with dialogs over one widget, converting between standard
 * strings and Qt's on the way in and out. No method returns the answer: each passes it to the
 * continuation it was given. The two file dialogs share one adapter, which narrows a list of paths
 * to a single optional one.
 */
#include "qt_library_dialogs.h"

#include "file_dialogs.h"
#include "name_dialogs.h"

namespace vensara {

namespace {

// The one chosen file, or none, to the continuation.
std::function<void(std::vector<std::filesystem::path>)>
oneFile(std::function<void(std::optional<std::filesystem::path>)> done) {
    // An empty list becomes none; otherwise the first path is moved out and the rest are dropped.
    return [done = std::move(done)](std::vector<std::filesystem::path> chosen) {
        done(chosen.empty() ? std::nullopt : std::optional(std::move(chosen.front())));
    };
}

} // namespace

// The widget is kept as a plain pointer and not owned, so it must still exist whenever a dialog is
// asked for.
QtLibraryDialogs::QtLibraryDialogs(QWidget* over)
    : m_over(over) {}

void QtLibraryDialogs::askName(const std::string& title, const std::string& initial,
                               std::function<void(std::optional<std::string>)> done) {
    nameDialog(
        m_over, QString::fromStdString(title),
        [done = std::move(done)](std::optional<QString> name) {
            // None stays apart from an empty name, which is passed on as an empty string.
            done(name ? std::optional<std::string>(name->toStdString()) : std::nullopt);
        },
        QString::fromStdString(initial));
}

void QtLibraryDialogs::confirmDelete(const std::string& title, const std::string& text,
                                     std::function<void(bool)> done) {
    // The namespace is spelled out because this method's own name hides the free function.
    vensara::confirmDelete(m_over, QString::fromStdString(title), QString::fromStdString(text),
                           std::move(done));
}

void QtLibraryDialogs::saveLocation(const std::string& suggestedName,
                                    std::function<void(std::optional<std::filesystem::path>)> done) {
    // A name typed without the extension still gives a file that the import dialog lists.
    chooseFiles(m_over,
                {.mode = FileDialogRequest::Mode::save,
                 .filterName = QStringLiteral("Vensara song"),
                 .patterns = {QStringLiteral("*.vnt")},
                 .suggestedName = QString::fromStdString(suggestedName),
                 .defaultSuffix = QStringLiteral("vnt")},
                oneFile(std::move(done)));
}

void QtLibraryDialogs::openPackage(std::function<void(std::optional<std::filesystem::path>)> done) {
    chooseFiles(m_over,
                {.mode = FileDialogRequest::Mode::openOne,
                 .filterName = QStringLiteral("Vensara song"),
                 .patterns = {QStringLiteral("*.vnt"), QStringLiteral("*.luntsong")}},
                oneFile(std::move(done)));
}

} // namespace vensara
