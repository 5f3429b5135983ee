/*
 * Hosts the engine's view inside a Win32 window and ties the engine's life to that window.
 * Creation builds the controller at the client area's size, registers the plug-ins, adopts the
 * native view and leaves the showing to the first-frame callback. Messages are offered to the
 * engine first, and the controller is torn down before the window is gone.
 */
#include "app_window.h"

#include "plugin_registrant.h"

#include <utility>

namespace vensara::host {

AppWindow::AppWindow(EngineProject project)
    : m_project(std::move(project)) {}

AppWindow::~AppWindow() {
    if (m_viewController) {
        ve_view_controller_destroy(std::exchange(m_viewController, nullptr));
    }
}

bool AppWindow::AfterCreate() {
    if (!Win32Window::AfterCreate()) {
        return false;
    }
    const RECT frame = ClientRect();
    const VeEngineProject project = m_project.view();
    VeViewControllerRef controller = ve_view_controller_create(
        frame.right - frame.left, frame.bottom - frame.top, ve_engine_create(&project));
    if (m_viewController) {
        ve_view_controller_destroy(m_viewController);
    }
    m_viewController = controller;
    if (!m_viewController) {
        return false;
    }
    VeEngineRef engine = ve_view_controller_get_engine(m_viewController);
    VeViewRef view = ve_view_controller_get_view(m_viewController);
    if (!engine || !view) {
        return false;
    }
    RegisterPluginLibraries(engine);
    SetContentWindow(static_cast<HWND>(ve_view_get_native_window(view)));
    ve_engine_set_next_frame_callback(
        engine, [](void* self) { static_cast<AppWindow*>(self)->Reveal(); }, this);
    // The callback is already set when this asks for a frame, so the frame it brings can reveal
    // the window.
    ve_view_controller_force_redraw(m_viewController);
    return true;
}

LRESULT AppWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (m_viewController) {
        intptr_t result = 0;
        if (ve_engine_process_external_window_message(ve_view_controller_get_engine(m_viewController), window,
                                                      message, wparam, lparam, &result)) {
            return result;
        }
    }
    if (message == WM_FONTCHANGE && m_viewController) {
        ve_engine_reload_system_fonts(ve_view_controller_get_engine(m_viewController));
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void AppWindow::BeforeDestroy() {
    if (m_viewController) {
        // The member is emptied before the destroy call runs, so a message arriving during the
        // teardown finds no controller and goes straight to the base class.
        ve_view_controller_destroy(std::exchange(m_viewController, nullptr));
    }
}

} // namespace vensara::host
