#pragma once

#include "page_dialogs.h"

#include <QWidget>

#include <memory>

namespace vensara {

class AudioCueRecorder;

// The page's dialogs as the cue editors, the name dialog and Qt's file dialog, over the window of the page.
class EditorPageDialogs final : public PageDialogs {
public:
    // The audio cue dialog records through `recorder`.
    EditorPageDialogs(QWidget* over, std::shared_ptr<AudioCueRecorder> recorder);

    void editCue(const CueEditorRequest& request, std::function<void(std::optional<Cue>)> done) override;
    void askName(const std::string& title, const std::string& initial,
                 std::function<void(std::optional<std::string>)> done) override;
    void pickAudioFiles(std::function<void(std::vector<std::filesystem::path>)> done) override;

private:
    QWidget* m_over;
    std::shared_ptr<AudioCueRecorder> m_recorder;
};

} // namespace vensara
