/*
 * Derives the engine's paths from one folder, keeps the arguments and options, and hands them all
 * out as a plain record of pointers and numbers.
 */
#include "engine_project.h"

#include <utility>

namespace vensara::host {

EngineProject::EngineProject(const std::wstring& folder)
    : m_assetsPath(folder + L"\\quorvel_assets")
    , m_icuDataPath(folder + L"\\icudtl.dat")
    , m_modulePath(folder + L"\\app.so") {}

void EngineProject::setArguments(std::vector<std::string> arguments) {
    m_arguments = std::move(arguments);
    // The pointers are taken after the move, from the texts where they now lie; those into the
    // former list dangle once it is replaced.
    m_argumentPointers.clear();
    for (const std::string& argument : m_arguments) {
        m_argumentPointers.push_back(argument.c_str());
    }
}

VeEngineProject EngineProject::view() const {
    VeEngineProject project{};
    project.assets_path = m_assetsPath.c_str();
    project.icu_data_path = m_icuDataPath.c_str();
    project.module_path = m_modulePath.c_str();
    project.entry_point = m_entryPoint.c_str();
    project.entry_argument_count = static_cast<int>(m_argumentPointers.size());
    project.entry_arguments = m_argumentPointers.empty() ? nullptr : m_argumentPointers.data();
    for (size_t i = 0; i < m_options.size(); ++i) {
        project.options[i] = m_options[i];
    }
    project.flag = m_flag;
    return project;
}

} // namespace vensara::host
