/*
 * Turns a request into the plain C structure of the host's file-selection plug-in and calls the
 * plug-in from a zero timer, on the event loop. Texts cross as UTF-8, the chosen files come back
 * through a callback into a local vector, and done gets that vector last. A missing plug-in or a
 * reported failure shows a warning first, and done still runs afterwards.
 */
#include "file_dialogs.h"

#include "utf8_path.h"
#include "vensara_file_selector.h"
#include "vensara_plugins.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <windows.h>

namespace vensara {
namespace {

// The callback handed to the plug-in: context is the address of the vector in chooseFiles, and
// each UTF-8 name is appended to it as a path. A count of 0 adds nothing.
void collect(void* context, int count, const char* const* files) {
    auto& chosen = *static_cast<std::vector<std::filesystem::path>*>(context);
    for (int i = 0; i < count; ++i) {
        chosen.push_back(platform::pathFromUtf8(files[i]));
    }
}

VeFileDialogMode nativeMode(FileDialogRequest::Mode mode) {
    switch (mode) {
    case FileDialogRequest::Mode::openOne:
        return VE_FILE_DIALOG_OPEN_ONE;
    case FileDialogRequest::Mode::openMany:
        return VE_FILE_DIALOG_OPEN_MANY;
    case FileDialogRequest::Mode::save:
        return VE_FILE_DIALOG_SAVE;
    }
    return VE_FILE_DIALOG_OPEN_ONE;
}

// The system's text for an error code of the dialog.
QString systemMessage(long code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the function allocates the text itself and stores its address in text,
    // hence the cast. IGNORE_INSERTS leaves placeholders in the text alone, as no arguments are
    // passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // A length of 0 means that no text was found; code 5 would then read "Windows error
    // 0x00000005".
    QString message = length ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                             : QStringLiteral("Windows error 0x%1")
                                   .arg(static_cast<unsigned long>(code), 8, 16, QLatin1Char('0'));
    // The buffer is freed only after its copy into message; a null pointer is ignored.
    LocalFree(text);
    return message;
}

} // namespace

void chooseFiles(QWidget* over, const FileDialogRequest& request,
                 std::function<void(std::vector<std::filesystem::path>)> done) {
    // The system's dialog runs a loop of its own until it closes: it starts once the caller has returned, as
    // Qt's would.
    QTimer::singleShot(0, over, [over = QPointer<QWidget>(over), request, done = std::move(done)] {
        const auto* selector =
            static_cast<const VeFileSelector*>(ve_plugin_functions(VE_FILE_SELECTOR_PLUGIN));
        if (!selector) {
            QMessageBox::warning(over, QStringLiteral("Vensara"),
                                 QStringLiteral("The file dialogs are not available: the host registered no "
                                                "file-selection plug-in."));
            done({});
            return;
        }
        // The structure below holds bare pointers into these arrays, so they must stay alive until
        // choose_files returns.
        const QByteArray filterName = request.filterName.toUtf8();
        const QByteArray patterns = request.patterns.join(QLatin1Char(';')).toUtf8();
        const QByteArray acceptLabel = request.acceptLabel.toUtf8();
        const QByteArray suggestedName = request.suggestedName.toUtf8();
        const QByteArray defaultSuffix = request.defaultSuffix.toUtf8();
        const VeFileDialogRequest native{
            .mode = nativeMode(request.mode),
            .filter_name = filterName.constData(),
            .filter_patterns = patterns.constData(),
            .accept_label = acceptLabel.constData(),
            .suggested_name = suggestedName.constData(),
            .default_extension = defaultSuffix.constData(),
        };
        std::vector<std::filesystem::path> chosen;
        // The QPointer turns null when its widget is destroyed, so the dialog, or the warning
        // after it, then has no owner window.
        const long failure = selector->choose_files(
            over ? reinterpret_cast<void*>(over->window()->winId()) : nullptr, &native, collect, &chosen);
        if (failure != 0) {
            QMessageBox::warning(
                over, QStringLiteral("Vensara"),
                QStringLiteral("The file dialog could not be shown: %1").arg(systemMessage(failure)));
        }
        done(std::move(chosen));
    });
}

} // namespace vensara
