#pragma once

#include "library_dialogs.h"

#include <QWidget>

namespace vensara {

// The library's dialogs as the name and delete dialogs and Qt's file dialogs, over the window of `over`. All
// open window-modal without a nested event loop, so the page and the MIDI output run on while they are up.
class QtLibraryDialogs final : public LibraryDialogs {
public:
    explicit QtLibraryDialogs(QWidget* over);

    void askName(const std::string& title, const std::string& initial,
                 std::function<void(std::optional<std::string>)> done) override;
    void confirmDelete(const std::string& title, const std::string& text,
                       std::function<void(bool)> done) override;
    void saveLocation(const std::string& suggestedName,
                      std::function<void(std::optional<std::filesystem::path>)> done) override;
    void openPackage(std::function<void(std::optional<std::filesystem::path>)> done) override;

private:
    QWidget* m_over;
};

} // namespace vensara
