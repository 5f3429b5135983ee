// The file-selection plug-in: the system's own open and save dialogs for the application module.

#include "vensara_file_selector.h"
#include "vensara_plugins.h"
#include "windows_text.h"

#include <string>
#include <vector>
#include <windows.h>

#include <shobjidl.h>

namespace {

using vensara::platform::utf8FromWide;
using vensara::platform::wideFromUtf8;

// Releases a COM object when it goes out of scope.
template <typename Interface> class ComObject {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    ~ComObject() {
        if (m_object) {
            m_object->Release();
        }
    }
    // Hands a COM call the place to store its pointer. Nothing held before is released here, so
    // each ComObject takes one such call; the loop in chosenPaths declares a new one per item for
    // that reason.
    Interface** out() { return &m_object; }
    Interface* operator->() const { return m_object; }

private:
    Interface* m_object = nullptr;
};

// Null becomes an empty text, so the c_str() of the result can go to the dialog either way.
std::wstring wide(const char* text) {
    return text ? wideFromUtf8(text) : std::wstring();
}

HRESULT pathOf(IShellItem* item, std::string& path) {
    PWSTR name = nullptr;
    const HRESULT result = item->GetDisplayName(SIGDN_FILESYSPATH, &name);
    if (SUCCEEDED(result)) {
        path = utf8FromWide(name);
        // The shell allocates the name and leaves it to the caller to free.
        CoTaskMemFree(name);
    }
    return result;
}

HRESULT chosenPaths(IFileDialog* dialog, VeFileDialogMode mode, std::vector<std::string>& paths) {
    // GetResult serves the save dialog and an open dialog limited to one file. With several
    // allowed, the files come from GetResults, which only the open dialog has.
    if (mode != VE_FILE_DIALOG_OPEN_MANY) {
        ComObject<IShellItem> item;
        HRESULT result = dialog->GetResult(item.out());
        if (SUCCEEDED(result)) {
            paths.emplace_back();
            result = pathOf(item.operator->(), paths.back());
        }
        return result;
    }
    ComObject<IShellItemArray> items;
    HRESULT result = static_cast<IFileOpenDialog*>(dialog)->GetResults(items.out());
    DWORD count = 0;
    if (SUCCEEDED(result)) {
        result = items->GetCount(&count);
    }
    // The first failure ends the loop: if the second of three files has no path, the third is not
    // asked for, and chooseFiles drops the partial list and answers the error.
    for (DWORD i = 0; SUCCEEDED(result) && i < count; ++i) {
        ComObject<IShellItem> item;
        result = items->GetItemAt(i, item.out());
        if (SUCCEEDED(result)) {
            paths.emplace_back();
            result = pathOf(item.operator->(), paths.back());
        }
    }
    return result;
}

long chooseFiles(void* window, const VeFileDialogRequest* request, VeFilesChosen chosen, void* context) {
    const bool saving = request->mode == VE_FILE_DIALOG_SAVE;
    ComObject<IFileDialog> dialog;
    HRESULT result = CoCreateInstance(saving ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                      CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out()));
    if (FAILED(result)) {
        return result;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options rather than replacing them. FOS_FORCEFILESYSTEM
    // matters to pathOf, which can only answer for items that have a file system path.
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    options |= saving ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST;
    if (request->mode == VE_FILE_DIALOG_OPEN_MANY) {
        options |= FOS_ALLOWMULTISELECT;
    }
    // Named variables, because the filter holds bare pointers into both texts until SetFileTypes
    // has run.
    const std::wstring filterName = wide(request->filter_name);
    const std::wstring patterns = wide(request->filter_patterns);
    const COMDLG_FILTERSPEC filter{filterName.c_str(), patterns.c_str()};
    result = dialog->SetOptions(options);
    if (SUCCEEDED(result)) {
        result = dialog->SetFileTypes(1, &filter);
    }
    if (SUCCEEDED(result) && request->accept_label && *request->accept_label) {
        result = dialog->SetOkButtonLabel(wide(request->accept_label).c_str());
    }
    if (SUCCEEDED(result) && saving) {
        result = dialog->SetFileName(wide(request->suggested_name).c_str());
        if (SUCCEEDED(result) && request->default_extension) {
            result = dialog->SetDefaultExtension(wide(request->default_extension).c_str());
        }
    }
    if (FAILED(result)) {
        return result;
    }
    // The window handed in may be a child; its top-level window becomes the owner, which the
    // dialog disables while it is open.
    HWND owner = window ? GetAncestor(static_cast<HWND>(window), GA_ROOT) : nullptr;
    result = dialog->Show(owner);
    // Show reports a cancel as a failure code, so this test comes before the general one and turns
    // it into zero files and success.
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        chosen(context, 0, nullptr);
        return S_OK;
    }
    std::vector<std::string> paths;
    if (SUCCEEDED(result)) {
        result = chosenPaths(dialog.operator->(), request->mode, paths);
    }
    if (FAILED(result)) {
        return result;
    }
    // Collected once paths is complete, since a growing vector could move its strings. The
    // pointers end with this call.
    std::vector<const char*> texts;
    for (const std::string& path : paths) {
        texts.push_back(path.c_str());
    }
    chosen(context, static_cast<int>(texts.size()), texts.data());
    return S_OK;
}

const VeFileSelector kFileSelector{chooseFiles};

} // namespace

extern "C" VE_PLUGIN_EXPORT void file_selector_plugin_register(VePluginRegistrarRef registrar) {
    // The registrar keeps the pointer, not a copy, hence a table of static lifetime.
    ve_plugin_registrar_publish(registrar, &kFileSelector);
}
