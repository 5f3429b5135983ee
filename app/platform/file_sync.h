#pragma once

#include <filesystem>

namespace vensara::platform {

// Waits until the file's contents are on the storage device. Throws PlatformError when the file cannot be
// opened or flushed.
void syncToDisk(const std::filesystem::path& file);

} // namespace vensara::platform
