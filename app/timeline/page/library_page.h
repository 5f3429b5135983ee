#pragma once

#include <QCoro/QCoroTask>

#include <string>

class QWidget;

namespace vensara {

// The page of the loaded song as the library screen holds it: besides the page's contract, what the screen
// reads of the page and the few steps it asks of it. The page's parts stay its own.
class LibraryPage {
public:
    virtual ~LibraryPage() = default;

    // The page waits for the audio engine or imports files.
    virtual bool busy() const = 0;
    virtual bool playing() const = 0;
    virtual bool recording() const = 0;
    // A take is starting or stopping.
    virtual bool recordBusy() const = 0;
    // The library's values of the page: whether it shows, whether the collection has songs before and after
    // it, and the collection's name.
    virtual void update(bool visible, bool hasPrevious, bool hasNext, std::string backLabel) = 0;

    // Stores the working copy; throws what storing threw.
    virtual void store() = 0;
    // Pausing silences the notes that sound.
    virtual void pausePlayback() = 0;
    virtual void stopPlayback() = 0;
    virtual void startPlayback() = 0;
    // Finishes the running take and keeps it.
    virtual QCoro::Task<> stopRecording() = 0;

    // A new device panel over the page's devices, for the settings dialog.
    virtual QWidget* outputsTab() = 0;
    // The settings dialog's change hook.
    virtual void settingsChanged() = 0;
};

} // namespace vensara
