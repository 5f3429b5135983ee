/*
 * Flushes a file's data to the disk through a read-only descriptor, which is enough for fdatasync,
 * and closes it before a failure is reported.
 */
#include "file_sync.h"

#include "platform_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vensara::platform {

void syncToDisk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw PlatformError("Could not open " + file.string() + ": " + std::strerror(errno) + ".");
    }
    const bool synced = ::fdatasync(fd) == 0;
    // Kept now because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!synced) {
        throw PlatformError("Could not write " + file.string() + " to the disk: " + std::strerror(error) +
                            ".");
    }
}

} // namespace vensara::platform
