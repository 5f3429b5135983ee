#pragma once

#include <QCoro/QCoroTask>

namespace vensara {

// What the library screen asks of the page of the loaded song while that page's state exists.
class LoadedPage {
public:
    virtual ~LoadedPage() = default;

    // The page waits for the audio engine or imports files.
    virtual bool busy() const = 0;
    virtual bool playing() const = 0;
    virtual bool recording() const = 0;
    // A take is starting or stopping.
    virtual bool recordBusy() const = 0;
    // Finishes the running take and keeps it.
    virtual QCoro::Task<> stopRecording() = 0;
    virtual void pause() = 0;
    // Stores the working copy; throws what storing threw.
    virtual void persist() = 0;
};

} // namespace vensara
