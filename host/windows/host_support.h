#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace vensara::host {

// A console of its own for a program started from a debugger without one.
void AttachDebugConsole();
// Points the standard streams at the console the process now has, so that output reaches it; a stream the
// process was started with (redirected to a file or a pipe) stays where it goes.
void ReopenStandardStreamsOnConsole();

// The command-line arguments after the program's name.
std::vector<std::string> ArgumentsAsUtf8();
// At most 32,767 units are read; text that is not valid UTF-16 (an unpaired surrogate) gives the empty text.
std::string ToUtf8(const wchar_t* text);

// Tells the user, who may have started the program without a console, that it could not start and why (UTF-8;
// empty when unknown), and returns once the message is dismissed.
void ShowStartFailure(const char* reason);

// A dark title bar when the user chose dark applications; left as the system draws it when that is unknown.
void ApplyTitleBarTheme(HWND window);

// The folder of the running executable, without a trailing separator.
std::wstring ExecutableFolder();

} // namespace vensara::host
