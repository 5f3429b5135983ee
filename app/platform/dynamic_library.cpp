/*
 * Gives a loaded library a single owner: a move takes the handle and leaves null behind, and the
 * destructor and the assignment release only a handle that is not null, so each one is released
 * once.
 */
#include "dynamic_library.h"

#include <utility>

namespace vensara::platform {

DynamicLibrary::DynamicLibrary(void* handle, std::filesystem::path file)
    : m_handle(handle)
    , m_file(std::move(file)) {}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
    , m_file(std::move(other.m_file)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    // Without this check, assigning an object to itself would release the handle and then keep it.
    if (this != &other) {
        if (m_handle) {
            release(m_handle);
        }
        m_handle = std::exchange(other.m_handle, nullptr);
        m_file = std::move(other.m_file);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() {
    if (m_handle) {
        release(m_handle);
    }
}

} // namespace vensara::platform
