/*
 * Lets a test play the user of the page's dialogs. Opening one returns at once, after its request
 * is noted and its continuation stored; the test then calls that continuation with an answer, or
 * with nullopt for a cue or a name. There is one slot for each kind of dialog, so opening a second
 * of the same kind replaces the continuation of the first.
 */
#pragma once

#include "page_dialogs.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vensara::test_support {

// Writes down every dialog opened and keeps its continuation for the test to answer.
class FakeDialogs final : public PageDialogs {
public:
    void editCue(const CueEditorRequest& request, std::function<void(std::optional<Cue>)> done) override {
        editors.push_back(request);
        cueAnswer = std::move(done);
    }
    void askName(const std::string& title, const std::string& initial,
                 std::function<void(std::optional<std::string>)> done) override {
        names.push_back(title + ": " + initial);
        nameAnswer = std::move(done);
    }
    void pickAudioFiles(std::function<void(std::vector<std::filesystem::path>)> done) override {
        ++filePickers;
        filesAnswer = std::move(done);
    }

    std::vector<CueEditorRequest> editors;
    std::vector<std::string> names;
    int filePickers = 0;
    std::function<void(std::optional<Cue>)> cueAnswer;
    std::function<void(std::optional<std::string>)> nameAnswer;
    std::function<void(std::vector<std::filesystem::path>)> filesAnswer;
};

} // namespace vensara::test_support
