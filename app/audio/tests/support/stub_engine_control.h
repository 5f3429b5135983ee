#pragma once

#include "dynamic_library.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vensara::test_support {

// The folder of an engine library that the build made for the tests. On Windows the build tree's paths are
// known only in their Linux form, so there it is the folder of that name beside the test program.
std::filesystem::path testEngineFolder(const std::filesystem::path& built);

// The test's side of the stub engine library: what it was called with, and what it is to answer. The stub
// is the same loaded library that the binding opens from `folder()`, so both see one state.
class StubEngine {
public:
    // The folder that holds the stub under the engine library's file name.
    static std::filesystem::path folder();

    // Loads the stub and forgets every call, answer and device.
    StubEngine();

    void reset();
    void clearCalls();
    // Moves the clock of the stub's transport on, whose vn_position moves with it unless an answer is chosen.
    void advance(double seconds);
    // The answer of the export `function`, or of its call whose first text argument is `text` ("(null)"
    // for a null pointer).
    void answer(const std::string& function, double value);
    void answer(const std::string& function, const std::string& text, double value);
    void addDevice(bool output, const std::string& id, const std::string& name, bool isDefault = false,
                   int channels = 2);

    // Every call as "vn_name argument ...", texts in single quotes, in the order made.
    std::vector<std::string> calls() const;
    // Only the calls of these exports.
    std::vector<std::string> callsOf(std::initializer_list<std::string_view> functions) const;

    void* symbol(const char* name) const { return m_library.symbol(name); }

private:
    template <typename Signature> Signature* function(const char* name) const;

    platform::DynamicLibrary m_library;
};

} // namespace vensara::test_support
