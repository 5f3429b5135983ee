#pragma once

#include "vensara_embedding.h"

#include <array>
#include <string>
#include <vector>

namespace vensara::host {

// The host's own copy of what the engine runs. The embedding's record only points at texts, so this keeps
// them alive for as long as the window may need to create its view again.
class EngineProject {
public:
    // All three paths lie in `folder`.
    explicit EngineProject(const std::wstring& folder);

    void setOption(int index, int value) { m_options.at(static_cast<size_t>(index)) = value; }
    void setArguments(std::vector<std::string> arguments);

    // Valid while this object is alive and unchanged.
    VeEngineProject view() const;

private:
    std::wstring m_assetsPath;
    std::wstring m_icuDataPath;
    std::wstring m_modulePath;
    std::string m_entryPoint;
    std::vector<std::string> m_arguments;
    std::vector<const char*> m_argumentPointers;
    std::array<int, 4> m_options{};
    bool m_flag = false;
};

} // namespace vensara::host
