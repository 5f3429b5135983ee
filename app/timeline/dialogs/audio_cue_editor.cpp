/*
 * Runs the audio cue dialog: fields, notes and a recording panel laid over an AudioCueSession that
 * holds the state. Presses go to the session, which calls back on a state change, so that the
 * panel and button handlers are made anew, or on a tick, so that the status text alone moves on.
 * Saving asks the session for a cue, and closing detaches the callbacks before the session is
 * closed.
 */
#include "audio_cue_editor.h"

#include "design_theme.h"
#include "ds_containers.h"
#include "ds_form_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vensara {

namespace {

constexpr QRgb kRecordingRed = 0xFFFF4D4D;
constexpr QRgb kErrorOrange = 0xFFFF9F43;

QLabel* panelIcon(bool recording) {
    return dsIconLabel(dsIcon(recording ? DsIconShape::recordDot : DsIconShape::levels),
                       recording ? kRecordingRed : ds::kIcon);
}

} // namespace

AudioCueEditor* AudioCueEditor::open(QWidget* over, std::shared_ptr<AudioCueRecorder> recorder,
                                     std::optional<Cue> cue, Ms timeMs, Ms lengthMs, CueContinuation onClosed,
                                     AudioCueSession::Clock clock) {
    auto* editor = new AudioCueEditor(
        AudioCueSession::open(std::move(recorder), std::move(cue), timeMs, lengthMs, std::move(clock)));
    // Made without a handler because the dialog it dismisses does not exist yet; rebuild() sets
    // the handler.
    editor->m_cancel = new DsIconButton(dsCloseIcon(), nullptr,
                                        {.size = 30, .iconSize = 14, .tooltip = QStringLiteral("Cancel")});
    // Held weakly so that the dialog's dismissal check does not keep the session alive; a session
    // that is gone no longer blocks closing.
    const std::weak_ptr<AudioCueSession> session = editor->m_session;
    editor->present(over, qs(editor->m_session->form().title()), 420, std::move(onClosed), {editor->m_cancel},
                    [session] {
                        const auto alive = session.lock();
                        return alive == nullptr || !alive->busy();
                    });
    // Has to follow present(), which makes the Save button whose handler is set here along with
    // the first real panel.
    editor->rebuild();
    return editor;
}

AudioCueEditor::AudioCueEditor(std::shared_ptr<AudioCueSession> session)
    : m_session(std::move(session)) {
    AudioCueForm& form = m_session->form();
    m_name = new DsTextField(
        qs(form.name), {.label = QStringLiteral("Name"),
                        .maxLength = AudioCueForm::kNameMaxLength,
                        .selectAll = false,
                        .validator = keptIn(form.name, [this] { return m_session->form().nameError(); })});
    m_time = secondsField(QStringLiteral("Time (seconds)"), form.time,
                          [this] { return m_session->form().timeError(); });
    m_input = dsFormNote(qs(m_session->inputText()));
    m_error = dsFormNote(QString(), kErrorOrange);
    add(m_name);
    add(m_time);
    add(m_input);
    // Holds the panel's place between the input note and the storage note; rebuild() finds that
    // place by looking up m_panel in the layout.
    m_panel = new QWidget;
    add(m_panel);
    add(dsFormNote(
        QStringLiteral("Up to 30 seconds. Audio is stored on this device and placed at the cue time.")));
    add(m_error);
    m_session->setOnChanged([this] { rebuild(); });
    m_session->setOnTick([this] {
        if (m_status != nullptr) {
            m_status->setText(qs(m_session->statusText()));
        }
    });
}

void AudioCueEditor::rebuild() {
    AudioCueSession& session = *m_session;
    const bool busy = session.busy();
    // The flag is read once per build, which is enough because the session calls back after busy
    // changes while it is open. While busy the handler is empty.
    const auto unlessBusy = [busy](std::function<void()> action) {
        return busy ? nullptr : std::move(action);
    };

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(panelIcon(session.recording()));
    m_status = new QLabel(qs(session.statusText()));
    m_status->setFont(dsBodyFont());
    row->addWidget(m_status, 1);
    if (session.recording()) {
        m_record = new DsIconButton(
            dsIcon(DsIconShape::stop), unlessBusy([this] { m_session->stop(); }),
            {.kind = DsButtonKind::danger, .size = 34, .iconSize = 14, .tooltip = QStringLiteral("Finish")});
    } else {
        m_record = new DsIconButton(
            dsIcon(DsIconShape::microphone), unlessBusy([this] { m_session->start(); }),
            {.kind = DsButtonKind::danger,
             .size = 34,
             .iconSize = 18,
             .tooltip = session.clip() ? QStringLiteral("Record again") : QStringLiteral("Record")});
    }
    // Cleared because the old buttons go with the old panel, and new ones are made only when there
    // is a clip to play.
    m_preview = nullptr;
    m_stopPreview = nullptr;
    if (session.clip() && !session.recording()) {
        m_preview = new DsIconButton(dsIcon(DsIconShape::play), unlessBusy([this] { m_session->preview(); }),
                                     {.size = 34, .iconSize = 14, .tooltip = QStringLiteral("Preview")});
        m_stopPreview =
            new DsIconButton(dsIcon(DsIconShape::stop), [this] { m_session->stopPreview(); },
                             {.size = 34, .iconSize = 14, .tooltip = QStringLiteral("Stop preview")});
        row->addWidget(m_preview);
        row->addWidget(m_stopPreview);
    }
    row->addWidget(m_record);
    auto* panel =
        new DsWell(content, QMargins(12, 8, 8, 8), 6, {{0.0, QColor(0xFF14171B)}, {1.0, QColor(0xFF1A1D22)}});

    // The old panel may hold the button whose press asked for this.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Read while the old panel is still in the layout; the new one goes in at the same index and
    // pushes the old one, hidden until its deletion, one further.
    const int at = layout->indexOf(m_panel);
    m_panel->hide();
    m_panel->deleteLater();
    layout->insertWidget(at, panel);
    panel->show();
    m_panel = panel;

    m_error->setText(session.error() ? qs(*session.error()) : QString());
    m_error->setVisible(session.error().has_value());
    // Cancel stays usable during a running take, since closing() drops that take; only a start or
    // stop in progress takes the handler away.
    if (m_cancel != nullptr) {
        m_cancel->setOnPressed(unlessBusy([this] { dialog()->dismiss(); }));
    }
    if (saveButton() != nullptr) {
        // Save, unlike Cancel, is also withheld while a take runs, because the session yields no
        // cue then.
        saveButton()->setOnPressed(busy || session.recording() ? nullptr
                                                               : std::function<void()>([this] { save(); }));
    }
}

QString AudioCueEditor::statusText() const {
    return m_status != nullptr ? m_status->text() : QString();
}

QString AudioCueEditor::inputText() const {
    return m_input->text();
}

QString AudioCueEditor::errorText() const {
    // Asks isHidden() and not isVisible(), which would also be false for a shown label whose
    // window is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

std::optional<Cue> AudioCueEditor::savedCue() {
    return m_session->save();
}

void AudioCueEditor::closing() {
    // The callbacks capture this editor, while a recording step still waiting keeps the session
    // alive beyond it, so they are cleared first.
    m_session->setOnChanged({});
    m_session->setOnTick({});
    m_session->close();
}

} // namespace vensara
