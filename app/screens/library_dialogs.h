// The dialogs the library's actions open, as one interface, so that the actions run in tests without
// windows. Each opens without waiting and hands its answer to a continuation.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vensara {

class LibraryDialogs {
public:
    virtual ~LibraryDialogs() = default;

    // The trimmed name, or none when the dialog was dismissed. A blank name keeps the dialog open.
    virtual void askName(const std::string& title, const std::string& initial,
                         std::function<void(std::optional<std::string>)> done) = 0;
    // True only when "Delete" was pressed.
    virtual void confirmDelete(const std::string& title, const std::string& text,
                               std::function<void(bool)> done) = 0;
    // Where to write a song package ("Vensara song", *.vnt); none when cancelled.
    virtual void saveLocation(const std::string& suggestedName,
                              std::function<void(std::optional<std::filesystem::path>)> done) = 0;
    // One song package to read ("Vensara song", *.vnt and *.luntsong); none when cancelled.
    virtual void openPackage(std::function<void(std::optional<std::filesystem::path>)> done) = 0;
};

} // namespace vensara
