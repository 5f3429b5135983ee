// A stand-in for the embedding library: a plain child window for the view, the first frame reported on
// request, and every call the host makes written to the stand-in log.

#include "standin_log.h"
#include "vensara_embedding.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <windows.h>

namespace {

// Returns "(null)" for a null pointer, so the log can tell a missing path from an empty one. The
// first conversion only measures and counts the terminator: L"ab" gives 3, the string gets 2
// characters, and the second call's terminator lands on the string's own.
std::string utf8(const wchar_t* text) {
    if (!text) {
        return "(null)";
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

std::string pointer(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

// Kept at namespace scope because ve_last_failure hands out a pointer into it, which holds only
// until the next ve_engine_create changes the text.
std::string lastFailure;

// With no buffer the call returns the size needed, terminator included, so a variable set to "0"
// gives 2 and counts as set. Only presence matters, not the value.
bool environmentSet(const wchar_t* name) {
    return GetEnvironmentVariableW(name, nullptr, 0) > 0;
}

} // namespace

struct VePluginRegistrar {
    std::string name;
};

struct VeEngine {
    void (*nextFrame)(void*) = nullptr;
    void* nextFrameData = nullptr;
    // Owns the registrars by plug-in name. The pointers given to plug-ins stay good until the
    // engine is deleted.
    std::map<std::string, std::unique_ptr<VePluginRegistrar>> registrars;
    // Null until ve_view_controller_create makes the window.
    HWND view = nullptr;
};

struct VeViewController {
    VeEngine* engine = nullptr;
};

namespace {

// The test posts this to the view when it holds the first frame back.
constexpr UINT kFirstFrameMessage = WM_APP + 1;
// Offered to the engine by the host; the stand-in answers it itself.
constexpr UINT kEngineMessage = WM_APP + 2;
constexpr LRESULT kEngineAnswer = 42;

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kFirstFrameMessage) {
        // The pointer is stored only after CreateWindowExW returns, so it is null for anything
        // handled during creation.
        auto* engine = reinterpret_cast<VeEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (engine && engine->nextFrame) {
            standInLog("first frame");
            auto callback = engine->nextFrame;
            // Cleared before the call, so a request fires once and the callback may ask for
            // another frame without having it wiped out afterwards.
            engine->nextFrame = nullptr;
            callback(engine->nextFrameData);
        }
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

extern "C" {

// Logs the project before checking it, so a failed start still leaves its settings in the log.
// Options 1, 2, 3, 4 with the flag set end the line with "options=1,2,3,4 flag=1". The caller owns
// the engine until it passes it to a view controller.
VE_EXPORT VeEngineRef ve_engine_create(const VeEngineProject* project) {
    std::string line = "engine assets=" + utf8(project->assets_path) +
                       " icu=" + utf8(project->icu_data_path) + " module=" + utf8(project->module_path) +
                       " entry=" + (project->entry_point ? project->entry_point : "(null)") + " options=";
    for (int i = 0; i < 4; ++i) {
        line += std::to_string(project->options[i]) + (i < 3 ? "," : "");
    }
    line += std::string(" flag=") + (project->flag ? "1" : "0");
    standInLog(line);
    for (int i = 0; i < project->entry_argument_count; ++i) {
        standInLog(std::string("argument ") + project->entry_arguments[i]);
    }
    // Only the existence of the module is tested; it is never loaded. A missing file yields null
    // and a message for ve_last_failure.
    if (GetFileAttributesW(project->module_path) == INVALID_FILE_ATTRIBUTES) {
        standInLog("engine failed");
        lastFailure = "The module " + utf8(project->module_path) + " is missing.";
        return nullptr;
    }
    lastFailure.clear();
    return new VeEngine;
}

VE_EXPORT const char* ve_last_failure(void) {
    return lastFailure.c_str();
}

VE_EXPORT void ve_engine_destroy(VeEngineRef engine) {
    delete engine;
}

// Takes ownership of the engine. If the window cannot be made the engine is deleted here, so the
// caller must not destroy it after a null result.
VE_EXPORT VeViewControllerRef ve_view_controller_create(int width, int height, VeEngineRef engine) {
    if (!engine) {
        return nullptr;
    }
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = viewProcedure;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = L"VensaraStandInView";
    // A second controller finds the class already registered; that failure is ignored because the
    // existing class serves as well.
    RegisterClassW(&viewClass);
    engine->view = CreateWindowExW(0, viewClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                                   height, HWND_MESSAGE, nullptr, viewClass.hInstance, nullptr);
    if (!engine->view) {
        delete engine;
        return nullptr;
    }
    SetWindowLongPtrW(engine->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
    standInLog("view " + std::to_string(width) + "x" + std::to_string(height));
    return new VeViewController{engine};
}

// The window goes first, since its user data points at the engine and its procedure still runs
// during DestroyWindow. The engine goes with the controller and must not also be passed to
// ve_engine_destroy.
VE_EXPORT void ve_view_controller_destroy(VeViewControllerRef controller) {
    DestroyWindow(controller->engine->view);
    delete controller->engine;
    delete controller;
    standInLog("controller destroyed");
}

VE_EXPORT VeEngineRef ve_view_controller_get_engine(VeViewControllerRef controller) {
    return controller->engine;
}

// The view's own handle serves as the view reference: the host only hands it back.
VE_EXPORT VeViewRef ve_view_controller_get_view(VeViewControllerRef controller) {
    return reinterpret_cast<VeViewRef>(controller->engine->view);
}

VE_EXPORT void ve_view_controller_force_redraw(VeViewControllerRef controller) {
    standInLog("redraw");
    // Only marks the view for a later WM_PAINT; it does not run the next-frame callback.
    InvalidateRect(controller->engine->view, nullptr, FALSE);
}

VE_EXPORT void* ve_view_get_native_window(VeViewRef view) {
    return view;
}

// Needs an engine whose view exists, because the frame is reported through a message to that
// window. A second request before the frame replaces the first.
VE_EXPORT void ve_engine_set_next_frame_callback(VeEngineRef engine, void (*callback)(void*),
                                                 void* user_data) {
    standInLog("next frame callback");
    engine->nextFrame = callback;
    engine->nextFrameData = user_data;
    if (!environmentSet(L"VENSARA_STANDIN_HOLD_FIRST_FRAME")) {
        // Posted rather than called, so the callback runs from the message loop after this
        // function has returned. With the variable set nothing is posted, and the callback waits
        // until the message comes from elsewhere.
        PostMessageW(engine->view, kFirstFrameMessage, 0, 0);
    }
}

VE_EXPORT void ve_engine_reload_system_fonts(VeEngineRef) {
    standInLog("fonts reloaded");
}

VE_EXPORT VePluginRegistrarRef ve_engine_get_registrar_for_plugin(VeEngineRef engine,
                                                                  const char* plugin_name) {
    auto& registrar = engine->registrars[plugin_name];
    if (!registrar) {
        registrar = std::make_unique<VePluginRegistrar>(VePluginRegistrar{plugin_name});
    }
    standInLog("registrar " + registrar->name + " " + pointer(registrar.get()));
    return registrar.get();
}

// Writes the result only when it returns true; for other messages the caller's value stays
// untouched.
VE_EXPORT bool ve_engine_process_external_window_message(VeEngineRef, void*, unsigned int message, uintptr_t,
                                                         intptr_t, intptr_t* result) {
    if (message == kEngineMessage) {
        *result = kEngineAnswer;
        return true;
    }
    return false;
}

// Ignores the monitor and reports one value for all. Unset means 96, a scale of 1; "144" makes the
// host window scale by 1.5.
VE_EXPORT unsigned int ve_get_dpi_for_monitor(void*) {
    wchar_t text[16];
    if (GetEnvironmentVariableW(L"VENSARA_STANDIN_DPI", text, 16) == 0) {
        return 96;
    }
    return static_cast<unsigned int>(std::wcstoul(text, nullptr, 10));
}

// Writes a line to standard output, which the test looks for on the console the host attached to.
VE_EXPORT void ve_resync_output_streams(void) {
    standInLog("streams resynchronised");
    std::printf("stand-in engine output\n");
    // Flushed at once, because buffered text would be lost when the host ends its process without
    // clean-up.
    std::fflush(stdout);
}

} // extern "C"
