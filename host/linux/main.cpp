// The Linux host: the same job as the Windows host, through the Qt embedding's own window and event loop.

#include "host_arguments.h"
#include "vensara_embedding.h"

#include <QWidget>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The application module finds its window by this name, the window class the host has on Windows.
constexpr char kWindowClassName[] = "QUORVEL_RUNNER_WIN32_WINDOW";

// Beside the executable, not in the working folder: a "data" folder planted there must not run.
std::string dataFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (executable.parent_path() / "data").string();
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = dataFolder();
    const std::string assets = folder + "/quorvel_assets";
    const std::string icuData = folder + "/icudtl.dat";
    const std::string module = folder + "/app.so";
    const std::vector<std::string> arguments = vensara::host::argumentsAsUtf8(argc, argv);
    std::vector<const char*> argumentPointers;
    for (const std::string& argument : arguments) {
        argumentPointers.push_back(argument.c_str());
    }

    VeEngineProject project{};
    project.assets_path = assets.c_str();
    project.icu_data_path = icuData.c_str();
    project.module_path = module.c_str();
    project.entry_point = "";
    project.entry_argument_count = static_cast<int>(argumentPointers.size());
    project.entry_arguments = argumentPointers.data();
    project.options[3] = 2;

    VeEngineRef engine = folder.empty() ? nullptr : ve_engine_create(&project);
    VeViewControllerRef controller = ve_view_controller_create(1280, 720, engine);
    if (!controller) {
        return 1;
    }
    engine = ve_view_controller_get_engine(controller);
    auto* window = static_cast<QWidget*>(ve_view_get_native_window(ve_view_controller_get_view(controller)));
    window->setObjectName(kWindowClassName);
    window->setWindowTitle("Vensara");
    window->move(10, 10);

    // Hidden until the first frame is ready, so that nobody sees an empty window.
    ve_engine_set_next_frame_callback(
        engine, [](void* shown) { static_cast<QWidget*>(shown)->show(); }, window);
    ve_view_controller_force_redraw(controller);

    const int code = ve_engine_run(engine);
    // The module's own shutdown runs here, before the process ends.
    ve_view_controller_destroy(controller);
    return code;
}
