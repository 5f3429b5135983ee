#pragma once

#include "midi_channels.h"
#include "windows_midi_worker.h"

#include <memory>

namespace vensara::midi_channels {

// The MIDI worker's thread: makes its MIDI system, tells the owner that it is ready (or why it is not), then
// handles each request in arrival order until "close" or until the owner ends the request channel. It leaves
// no port open behind it.
void runWorker(std::shared_ptr<ReplyChannel<StartMessage>> owner, std::shared_ptr<RequestChannel> requests,
               WindowsMidiWorker::SystemFactory makeSystem);

} // namespace vensara::midi_channels
