// The embedding over Qt: the engine is the application object with the module loaded into it, the view a
// widget that the module fills.

#include "qt_engine.h"

#include "utf8_path.h"

#include <QDirIterator>
#include <QEvent>
#include <QFontDatabase>
#include <QLayout>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// The process runs one engine; the module finds the plug-ins' functions through it.
VeEngine* runningEngine = nullptr;

// Why the last engine or view could not be made.
std::string lastFailure;

void fail(std::string reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    lastFailure = std::move(reason);
}

// Every font file in the assets folder, so that the module finds its fonts by family name.
void loadAssetFonts(VeEngine& engine) {
    QDirIterator files(engine.assetsPath, {"*.ttf", "*.otf", "*.woff", "*.woff2"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (QFontDatabase::addApplicationFont(file) < 0) {
            std::fprintf(stderr, "Could not load the font %s.\n", qPrintable(file));
        }
    }
}

// Polishes and lays out a view that is not yet shown and draws it once off screen, so that its first frame
// is ready before anyone sees the window.
void drawFrame(QWidget& view) {
    if (view.isVisible()) {
        view.repaint();
        return;
    }
    view.ensurePolished();
    if (QLayout* layout = view.layout()) {
        layout->activate();
    }
    view.grab();
}

} // namespace

VeEngine::VeEngine() {
    runningEngine = this;
}

VeEngine::~VeEngine() {
    runningEngine = nullptr;
    // The application object goes before the module whose code it may still call while it ends.
    application.reset();
    module.reset();
}

extern "C" {

VE_EXPORT VeEngineRef ve_engine_create(const VeEngineProject* project) {
    auto engine = std::make_unique<VeEngine>();
    const std::string entryName =
        project->entry_point && *project->entry_point ? project->entry_point : VE_DEFAULT_ENTRY_POINT;
    const std::filesystem::path modulePath = vensara::embedding::projectPath(project->module_path);
    lastFailure.clear();
    try {
        engine->module = vensara::platform::DynamicLibrary::load(modulePath);
    } catch (const std::exception& error) {
        fail(error.what());
        return nullptr;
    }
    engine->entry = reinterpret_cast<VeModuleEntry>(engine->module->symbol(entryName.c_str()));
    if (!engine->entry) {
        fail("The module " + vensara::platform::utf8FromPath(modulePath) + " has no entry " + entryName +
             ".");
        return nullptr;
    }
    for (int i = 0; i < project->entry_argument_count; ++i) {
        engine->arguments.emplace_back(project->entry_arguments[i]);
    }
    if (!QApplication::instance()) {
        engine->application = std::make_unique<QApplication>(engine->argc, engine->argv);
    }
    if (project->assets_path) {
        engine->assetsPath = QString::fromStdString(
            vensara::platform::utf8FromPath(vensara::embedding::projectPath(project->assets_path)));
    }
    loadAssetFonts(*engine);
    return engine.release();
}

VE_EXPORT const char* ve_last_failure(void) {
    return lastFailure.c_str();
}

VE_EXPORT void ve_engine_destroy(VeEngineRef engine) {
    delete engine;
}

VE_EXPORT VeViewControllerRef ve_view_controller_create(int width, int height, VeEngineRef engine) {
    if (!engine) {
        return nullptr;
    }
    auto controller = std::make_unique<VeViewController>();
    controller->engine.reset(engine);
    controller->view = vensara::embedding::makeView(width, height);
    engine->view = controller->view.get();

    std::vector<const char*> arguments;
    for (const std::string& argument : engine->arguments) {
        arguments.push_back(argument.c_str());
    }
    int started = -1;
    lastFailure.clear();
    try {
        started = engine->entry(controller->view.get(), static_cast<int>(arguments.size()), arguments.data());
        if (started != 0) {
            fail("The module failed to start.");
        }
    } catch (const std::exception& error) {
        fail(std::string("The module failed to start: ") + error.what());
    } catch (...) {
        fail("The module failed to start.");
    }
    if (started != 0) {
        engine->view = nullptr;
        return nullptr;
    }
    return controller.release();
}

VE_EXPORT void ve_view_controller_destroy(VeViewControllerRef controller) {
    // The module's widgets end with the view; what they leave for later deletion goes before the engine.
    controller->engine->view = nullptr;
    controller->view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete controller;
}

VE_EXPORT VeEngineRef ve_view_controller_get_engine(VeViewControllerRef controller) {
    return controller->engine.get();
}

VE_EXPORT VeViewRef ve_view_controller_get_view(VeViewControllerRef controller) {
    return reinterpret_cast<VeViewRef>(controller->view.get());
}

VE_EXPORT void ve_view_controller_force_redraw(VeViewControllerRef controller) {
    controller->view->update();
}

VE_EXPORT void* ve_view_get_native_window(VeViewRef view) {
    return vensara::embedding::nativeWindow(*reinterpret_cast<QWidget*>(view));
}

VE_EXPORT void ve_engine_set_next_frame_callback(VeEngineRef engine, void (*callback)(void*),
                                                 void* user_data) {
    QTimer::singleShot(0, [engine, callback, user_data] {
        if (engine->view) {
#ifdef _WIN32
            vensara::embedding::showInHost(*engine->view);
#endif
            drawFrame(*engine->view);
        }
        callback(user_data);
    });
}

VE_EXPORT void ve_engine_reload_system_fonts(VeEngineRef engine) {
    QFontDatabase::removeAllApplicationFonts();
    loadAssetFonts(*engine);
    for (QWidget* widget : QApplication::allWidgets()) {
        QEvent changed(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(widget, &changed);
    }
}

VE_EXPORT VePluginRegistrarRef ve_engine_get_registrar_for_plugin(VeEngineRef engine,
                                                                  const char* plugin_name) {
    auto& registrar = engine->registrars[plugin_name];
    if (!registrar) {
        registrar = std::make_unique<VePluginRegistrar>(VePluginRegistrar{plugin_name});
    }
    return registrar.get();
}

VE_EXPORT void ve_plugin_registrar_publish(VePluginRegistrarRef registrar, const void* functions) {
    registrar->functions = functions;
}

VE_EXPORT const void* ve_plugin_functions(const char* plugin_name) {
    if (!runningEngine) {
        return nullptr;
    }
    const auto found = runningEngine->registrars.find(plugin_name);
    return found == runningEngine->registrars.end() ? nullptr : found->second->functions;
}

VE_EXPORT int ve_engine_run(VeEngineRef) {
    return QApplication::exec();
}

} // extern "C"
