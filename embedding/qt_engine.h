// The embedding's own objects, shared by its common part and the part of each system.
#pragma once

#include "dynamic_library.h"
#include "vensara_embedding.h"

#include <QApplication>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct VePluginRegistrar {
    std::string name;
    const void* functions = nullptr;
};

struct VeEngine {
    // Qt keeps references to the count and the array, so both live as long as the application object.
    int argc = 1;
    std::string programName = "vensara";
    char* argv[2] = {programName.data(), nullptr};
    std::unique_ptr<QApplication> application;

    QString assetsPath;
    std::optional<vensara::platform::DynamicLibrary> module;
    VeModuleEntry entry = nullptr;
    std::vector<std::string> arguments;
    std::map<std::string, std::unique_ptr<VePluginRegistrar>> registrars;
    QWidget* view = nullptr;

    VeEngine();
    ~VeEngine();
};

struct VeViewController {
    std::unique_ptr<VeEngine> engine;
    std::unique_ptr<QWidget> view;
};

namespace vensara::embedding {

// What differs between the systems (qt_engine_linux.cpp, qt_engine_windows.cpp).

// A path or text of the engine project: UTF-16 on Windows, UTF-8 elsewhere.
std::filesystem::path projectPath(const VE_PATH_CHAR* path);
// The view the module fills, not yet shown; `width` and `height` as ve_view_controller_create takes them.
std::unique_ptr<QWidget> makeView(int width, int height);
// The view's native window as ve_view_get_native_window answers it.
void* nativeWindow(QWidget& view);
#ifdef _WIN32
// Shows the view inside the window the host has made its parent, which is still hidden.
void showInHost(QWidget& view);
#endif

} // namespace vensara::embedding
