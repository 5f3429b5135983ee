/*
 * Seals secrets with the Windows Data Protection API for the current user and opens them again.
 * Both directions lend the caller's bytes to DPAPI without a copy and hand the buffer it allocates
 * to one helper, which copies, wipes and frees it. A failed seal throws, while bytes that cannot
 * be opened give an empty optional.
 */
#include "data_protection.h"

#include "platform_error.h"

#include <string>
#include <windows.h>

#include <dpapi.h>

namespace vensara::platform {
namespace {

std::string takeBlob(DATA_BLOB& blob) {
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    // Wiped before it is freed, so that this copy of an opened secret does not stay behind in
    // released memory.
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

} // namespace

std::string protectForUser(std::string_view plain) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        throw PlatformError("Could not protect the secret (Windows error " + std::to_string(GetLastError()) +
                            ").");
    }
    return takeBlob(out);
}

std::optional<std::string> unprotectForUser(std::string_view protectedBytes) {
    DATA_BLOB in{static_cast<DWORD>(protectedBytes.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(protectedBytes.data()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return std::nullopt;
    }
    return takeBlob(out);
}

} // namespace vensara::platform
