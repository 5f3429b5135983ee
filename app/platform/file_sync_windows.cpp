/*
 * Opens an existing file, flushes its buffers to the disk and closes the handle before a failed
 * flush is reported.
 */
#include "file_sync.h"

#include "platform_error.h"
#include "utf8_path.h"

#include <string>
#include <windows.h>

namespace vensara::platform {

// Other handles may go on reading, but one still open for writing makes the opening fail, so a
// writer closes the file first.
void syncToDisk(const std::filesystem::path& file) {
    // Flushing needs write access.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw PlatformError("Could not open " + utf8FromPath(file) + " (error " +
                            std::to_string(GetLastError()) + ").");
    }
    const bool flushed = FlushFileBuffers(handle) != 0;
    // CloseHandle may replace the last error, so it is read first.
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!flushed) {
        throw PlatformError("Could not write " + utf8FromPath(file) + " to the disk (error " +
                            std::to_string(error) + ").");
    }
}

} // namespace vensara::platform
