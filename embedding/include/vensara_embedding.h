#pragma once

// The embedding interface between a host program and the engine that runs the application module. Plain C, so
// that a host built by one compiler can link an embedding built by another. Every function is called on the
// thread that created the engine; none of them may be called from another thread.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define VE_PATH_CHAR wchar_t
#ifdef VE_BUILDING_EMBEDDING
#define VE_EXPORT __declspec(dllexport)
#else
#define VE_EXPORT __declspec(dllimport)
#endif
#else
#define VE_PATH_CHAR char
#define VE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeEngine* VeEngineRef;
typedef struct VeViewController* VeViewControllerRef;
typedef struct VeView* VeViewRef;
typedef struct VePluginRegistrar* VePluginRegistrarRef;

// What the engine runs. Paths are UTF-16 on Windows and UTF-8 elsewhere; the engine copies everything it
// keeps, so the caller's texts need only live for the duration of ve_engine_create.
typedef struct {
    const VE_PATH_CHAR* assets_path;
    // Internationalisation data for engines that need a file of their own; the Qt engine carries its own and
    // reads nothing from this path.
    const VE_PATH_CHAR* icu_data_path;
    // The compiled application module, loaded from this full path.
    const VE_PATH_CHAR* module_path;
    // The exported entry of the module; null or empty means VE_DEFAULT_ENTRY_POINT.
    const char* entry_point;
    int entry_argument_count;
    const char* const* entry_arguments;
    // Engine options; the fourth selects the renderer (2: the default one of the platform).
    int options[4];
    bool flag;
} VeEngineProject;

#define VE_DEFAULT_ENTRY_POINT "vensara_module_main"

// The signature of the module's entry. `view` is the native widget the module fills (a QWidget* with the Qt
// engine); the arguments are UTF-8. Answers 0 when the module started, anything else when it could not.
typedef int (*VeModuleEntry)(void* view, int argument_count, const char* const* arguments);

// Null when the module cannot be loaded or has no such entry; the reason goes to standard error.
VE_EXPORT VeEngineRef ve_engine_create(const VeEngineProject* project);
// Why the last ve_engine_create or ve_view_controller_create answered null, as it went to standard error
// (UTF-8); empty when it did not fail or gave no reason. Valid until the next call of either.
VE_EXPORT const char* ve_last_failure(void);
// Only for an engine that was never handed to a view controller.
VE_EXPORT void ve_engine_destroy(VeEngineRef engine);

// Takes ownership of the engine and runs the module's entry in a new, hidden view of the given size (physical
// pixels on Windows, logical pixels with Qt). Null when the view cannot be made or the entry fails; the
// engine is destroyed then too.
VE_EXPORT VeViewControllerRef ve_view_controller_create(int width, int height, VeEngineRef engine);
// Shuts down the view and then the engine; the module's own shutdown runs inside this call.
VE_EXPORT void ve_view_controller_destroy(VeViewControllerRef controller);
VE_EXPORT VeEngineRef ve_view_controller_get_engine(VeViewControllerRef controller);
VE_EXPORT VeViewRef ve_view_controller_get_view(VeViewControllerRef controller);
VE_EXPORT void ve_view_controller_force_redraw(VeViewControllerRef controller);

// The view's native window: an HWND on Windows, the top-level QWidget* with the Qt engine elsewhere.
VE_EXPORT void* ve_view_get_native_window(VeViewRef view);

// Calls `callback` once, after the next frame has been drawn.
VE_EXPORT void ve_engine_set_next_frame_callback(VeEngineRef engine, void (*callback)(void* user_data),
                                                 void* user_data);
VE_EXPORT void ve_engine_reload_system_fonts(VeEngineRef engine);
VE_EXPORT VePluginRegistrarRef ve_engine_get_registrar_for_plugin(VeEngineRef engine,
                                                                  const char* plugin_name);

// Runs the engine's event loop until its last window closes; answers the loop's exit code. Hosts that run a
// message loop of their own (Windows) do not call it.
VE_EXPORT int ve_engine_run(VeEngineRef engine);

#ifdef _WIN32
// Offers a message of the host's top-level window to the engine. True when the engine handled it, with its
// answer in *result.
VE_EXPORT bool ve_engine_process_external_window_message(VeEngineRef engine, void* window,
                                                         unsigned int message, uintptr_t wparam,
                                                         intptr_t lparam, intptr_t* result);
// The DPI of a monitor (an HMONITOR).
VE_EXPORT unsigned int ve_get_dpi_for_monitor(void* monitor);
// Makes the engine's own output streams follow a console attached after start-up.
VE_EXPORT void ve_resync_output_streams(void);
#endif

#ifdef __cplusplus
}
#endif
