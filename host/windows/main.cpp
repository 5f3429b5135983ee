#include "app_window.h"
#include "engine_project.h"
#include "host_support.h"
#include "vensara_embedding.h"

#include <objbase.h>
#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    using namespace vensara::host;

    // A console the process already has (Wine gives one to a program started from a console) serves too.
    if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
        ReopenStandardStreamsOnConsole();
    } else if (IsDebuggerPresent()) {
        AttachDebugConsole();
    }

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Beside the executable, not in the working folder: a "data" folder planted there must not run.
    EngineProject project(ExecutableFolder() + L"\\data");
    project.setOption(3, 2);
    project.setArguments(ArgumentsAsUtf8());

    auto* window = new AppWindow(project);
    if (!window->OpenTopLevelWindow(L"Vensara", 10, 10, 1280, 720)) {
        delete window;
        ShowStartFailure(ve_last_failure());
        return 1;
    }
    window->QuitWhenClosed(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // The engine and the view shut down when the window was destroyed; the process ends here at once, so no
    // destructor or exit handler runs after the loop.
    CoUninitialize();
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
