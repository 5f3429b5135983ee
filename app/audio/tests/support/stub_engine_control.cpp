/*
 * Lets a test steer and inspect the stub engine by looking up the library's stub_ functions by
 * name and calling them. The state lives in the library, not in this object, so a test sees the
 * controller's calls only while both use the same loaded copy. Texts are copied out before they
 * are returned.
 */
#include "stub_engine_control.h"

#include "native_audio.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vensara::test_support {

// On Windows the folder is sought beside the running program under the last part of `built`, which
// must therefore not end in a separator.
std::filesystem::path testEngineFolder(const std::filesystem::path& built) {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) {
        throw std::runtime_error("Could not find the test program's folder (Windows error " +
                                 std::to_string(GetLastError()) + ").");
    }
    return std::filesystem::path(self).parent_path() / built.filename();
#else
    return built;
#endif
}

std::filesystem::path StubEngine::folder() {
    return testEngineFolder(VENSARA_STUB_ENGINE_FOLDER);
}

// The reset clears what an earlier test left in a library that is still loaded.
StubEngine::StubEngine()
    : m_library(platform::DynamicLibrary::load(folder() / engineLibraryName())) {
    reset();
}

// The signature is not checked against the export, so each caller must spell it exactly as the
// stub defines it.
template <typename Signature> Signature* StubEngine::function(const char* name) const {
    auto* address = reinterpret_cast<Signature*>(m_library.symbol(name));
    if (address == nullptr) {
        throw std::logic_error(std::string("the stub engine has no ") + name);
    }
    return address;
}

void StubEngine::reset() {
    function<void()>("stub_reset")();
}

void StubEngine::clearCalls() {
    function<void()>("stub_clear_calls")();
}

void StubEngine::advance(double seconds) {
    function<void(double)>("stub_advance")(seconds);
}

void StubEngine::answer(const std::string& exportName, double value) {
    function<void(const char*, double)>("stub_answer")(exportName.c_str(), value);
}

// answer("vn_load", "a", 3) sets the key "vn_load:a", which wins over a plain "vn_load".
void StubEngine::answer(const std::string& exportName, const std::string& text, double value) {
    answer(exportName + ":" + text, value);
}

void StubEngine::addDevice(bool output, const std::string& id, const std::string& name, bool isDefault,
                           int channels) {
    function<void(std::int32_t, const char*, const char*, std::int32_t, std::int32_t)>("stub_add_device")(
        output ? 1 : 0, id.c_str(), name.c_str(), isDefault ? 1 : 0, channels);
}

std::vector<std::string> StubEngine::calls() const {
    const std::int32_t count = function<std::int32_t()>("stub_call_count")();
    auto* call = function<const char*(std::int32_t)>("stub_call");
    std::vector<std::string> made;
    for (std::int32_t i = 0; i < count; ++i) {
        // Copies the text while the library's pointer is still good.
        made.emplace_back(call(i));
    }
    return made;
}

std::vector<std::string> StubEngine::callsOf(std::initializer_list<std::string_view> functions) const {
    std::vector<std::string> chosen;
    for (const std::string& call : calls()) {
        // Compares whole names, so "vn_preview" does not pick "vn_preview_stop". Without a space,
        // find gives npos and the whole call is the name.
        const std::string_view name = std::string_view(call).substr(0, call.find(' '));
        for (std::string_view wanted : functions) {
            if (name == wanted) {
                chosen.push_back(call);
            }
        }
    }
    return chosen;
}

} // namespace vensara::test_support
