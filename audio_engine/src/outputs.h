// Output slots (one sound engine per device) and lanes (sound groups routed to a device and its channels).
#pragma once

#include "engine_state.h"

namespace vensara::audio {

// The slot open on the normalised device id text `deviceId` ("" for the default output), opening one when
// needed; -1 when all 8 are in use or the device cannot be opened.
int openOutputSlot(const char* deviceId);

// Where a path into `slot` ends: its meter when it has one, else the engine's endpoint.
ma_node* outputTarget(OutputSlot& slot);

// The lane named `name`; with `create`, a missing lane is made on the default output. None on failure
// (null or over-long name, all 64 lanes in use, no default output).
LaneSlot* findOrCreateLane(const char* name, bool create);

// The lane whose route names the main output: it plays nothing of its own.
inline constexpr char kMainLane[] = "main";

// The slot of the main output: that of the lane `kMainLane` when it exists, else slot 0 (the default output).
OutputSlot& mainOutput();

// Releases everything that plays, every lane and every output slot, and stops the transport.
void closeAllOutputs();

// Frames between now and the engine frame the transport's start position is placed on at vn_start: two
// processing blocks and 40 ms, so that the click and what the caller schedules right after the start are
// heard from their first frame even when the control thread is held up for a moment.
ma_uint64 startLead(ma_engine& engine);

// Frames between what the engine has rendered and what is heard: the device's periods, the one being played
// included (one on JACK, whose peers get a cycle's audio in that cycle). 0 without a device.
ma_uint64 outputLatency(ma_engine& engine);

} // namespace vensara::audio
