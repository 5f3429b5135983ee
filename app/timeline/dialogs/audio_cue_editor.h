// The dialog that records, previews and keeps the take of an audio cue.
#pragma once

#include "audio_cue_session.h"
#include "cue_editor.h"

namespace vensara {

class AudioCueEditor : public CueEditor {
    Q_OBJECT
public:
    static AudioCueEditor* open(QWidget* over, std::shared_ptr<AudioCueRecorder> recorder,
                                std::optional<Cue> cue, Ms timeMs, Ms lengthMs, CueContinuation onClosed,
                                AudioCueSession::Clock clock = {});

    AudioCueSession& session() const { return *m_session; }
    DsTextField* nameField() const { return m_name; }
    DsTextField* timeField() const { return m_time; }
    DsButton* cancelButton() const { return m_cancel; }
    DsButton* recordButton() const { return m_record; }
    // Shown only with a recording while no take runs.
    DsButton* previewButton() const { return m_preview; }
    DsButton* stopPreviewButton() const { return m_stopPreview; }
    QString statusText() const;
    QString inputText() const;
    // The error under the recording panel, empty when there is none.
    QString errorText() const;

protected:
    std::optional<Cue> savedCue() override;
    void closing() override;

private:
    AudioCueEditor(std::shared_ptr<AudioCueSession> session);
    void rebuild();

    std::shared_ptr<AudioCueSession> m_session;
    DsTextField* m_name;
    DsTextField* m_time;
    QLabel* m_input;
    QWidget* m_panel = nullptr; // the recording panel, built anew on every change of the take's state
    QLabel* m_status = nullptr;
    DsButton* m_record = nullptr;
    DsButton* m_preview = nullptr;
    DsButton* m_stopPreview = nullptr;
    QLabel* m_error;
    DsButton* m_cancel = nullptr;
};

} // namespace vensara
