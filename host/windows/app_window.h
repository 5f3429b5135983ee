#pragma once

#include "engine_project.h"
#include "vensara_embedding.h"
#include "win32_window.h"

namespace vensara::host {

// The top-level window that carries the engine's view.
class AppWindow : public Win32Window {
public:
    explicit AppWindow(EngineProject project);
    ~AppWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool AfterCreate() override;
    // The engine and the view shut down here, so the module's own shutdown runs before the message loop ends.
    void BeforeDestroy() override;

private:
    EngineProject m_project;
    VeViewControllerRef m_viewController = nullptr;
};

} // namespace vensara::host
