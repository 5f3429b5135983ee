#pragma once

// What the file-selection plug-in publishes through its registrar: the system's own open and save dialogs.
// Texts are UTF-8; the plug-in copies nothing it is handed beyond the call.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    VE_FILE_DIALOG_OPEN_ONE = 0,
    VE_FILE_DIALOG_OPEN_MANY = 1,
    VE_FILE_DIALOG_SAVE = 2,
} VeFileDialogMode;

typedef struct {
    VeFileDialogMode mode;
    // The one filter offered: its name ("Vensara song") and its patterns, separated by ';'
    // ("*.vnt;*.luntsong").
    const char* filter_name;
    const char* filter_patterns;
    // Null or empty for the system's own.
    const char* accept_label;
    // Saving only: the name the dialog starts with, and the extension a name typed without one gets ("vnt").
    const char* suggested_name;
    const char* default_extension;
} VeFileDialogRequest;

// The files chosen, as full paths; none when the user cancelled. Called before the dialog's call returns.
typedef void (*VeFilesChosen)(void* context, int count, const char* const* files);

typedef struct {
    // Shows the dialog over the top-level window of `window` (an HWND) until the user closes it. Answers 0,
    // having called `chosen`, or the system's error code (an HRESULT) when the dialog could not be shown.
    long (*choose_files)(void* window, const VeFileDialogRequest* request, VeFilesChosen chosen,
                         void* context);
} VeFileSelector;

#ifdef __cplusplus
}
#endif
