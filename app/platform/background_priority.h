#pragma once

namespace vensara::platform {

// While it lives, the calling thread gives way to every other thread that wants the processor, so that file
// work never takes it from the show (the UI thread's tick, the MIDI worker, the device threads); its own
// priority comes back at the end. Where the system refuses, the work runs at the thread's own priority.
class BackgroundPriority {
public:
    BackgroundPriority();
    ~BackgroundPriority();
    BackgroundPriority(const BackgroundPriority&) = delete;
    BackgroundPriority& operator=(const BackgroundPriority&) = delete;

private:
    bool m_lowered = false;
    int m_policy = 0;
    int m_priority = 0;
};

} // namespace vensara::platform
