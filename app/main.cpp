// The application module's entry: the host's engine calls it once with the window it is to fill.

#include "design_theme.h"
#include "dynamic_library.h"
#include "library_screen.h"
#include "utf8_path.h"
#include "vensara_app.h"
#include "vensara_embedding.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>

#ifdef _WIN32
#define VENSARA_MODULE_ENTRY __declspec(dllexport)
#else
#define VENSARA_MODULE_ENTRY __attribute__((visibility("default")))
#endif

extern "C" VENSARA_MODULE_ENTRY int vensara_module_main(void* view, int argc, const char* const* argv);
static_assert(std::is_same_v<decltype(&vensara_module_main), VeModuleEntry>);

namespace {

// The assets lie beside this module ("data/quorvel_assets" beside "data/app.so"); the engine does not pass
// their path, so the module finds its own file through the loader.
std::optional<QString> assetsFolder() {
    try {
        const std::filesystem::path module =
            vensara::platform::moduleFileOf(reinterpret_cast<const void*>(&vensara_module_main));
        return QDir(QString::fromStdString(vensara::platform::utf8FromPath(module.parent_path())))
            .filePath(QStringLiteral("quorvel_assets"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return std::nullopt;
    }
}

} // namespace

int vensara_module_main(void* view, int, const char* const*) {
    auto* window = static_cast<QWidget*>(view);
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (window == nullptr || application == nullptr) {
        std::fprintf(stderr, "Vensara needs a widget application and a window to fill.\n");
        return 1;
    }
    const std::optional<QString> assets = assetsFolder();
    if (!assets) {
        std::fprintf(stderr, "Vensara could not find the folder of its application module.\n");
        return 1;
    }
    // The engine has loaded every font of the assets folder, and says which it could not.
    const QStringList failed =
        vensara::installDsTheme(*application, *assets, vensara::DsFonts::loadedAlready);
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "Could not load from the assets folder: %s\n",
                     qPrintable(failed.join(QStringLiteral(", "))));
        return 1;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    try {
        auto* root = new vensara::VensaraApp(vensara::LibraryServices::system(), window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        window->setWindowTitle(root->windowTitle());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Vensara could not start: %s\n", error.what());
        return 1;
    }
    return 0;
}
