/*
 * Derives both folders from XDG_DATA_HOME; the application's own lies two levels, company then
 * product, below the roaming one.
 */
#include "app_support_folder.h"

#include "product_identity.h"
#include "xdg_folders.h"

namespace vensara::platform {

std::filesystem::path applicationSupportFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share") / kCompanyName / kProductName;
}

std::optional<std::filesystem::path> roamingDataFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace vensara::platform
