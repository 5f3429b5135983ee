// The engine's way into miniaudio's back ends: the shared context, output engines and capture devices,
// all made with the back ends chosen for this process.
#pragma once

#include "engine_state.h"

namespace vensara::audio {

// Makes every later context (vn_init, vn_restart, capture devices) use `backends` in this order, with an
// optional context configuration; a count of 0 returns to miniaudio's default order. Tests name a back end
// of their own here; the application never calls it.
void chooseBackends(const ma_backend* backends, ma_uint32 count, const ma_context_config* config);

// The back ends a context may be made on, in the order they are to be tried: the chosen ones, or miniaudio's
// default order. `order` holds MA_BACKEND_COUNT; answers how many it was given.
ma_uint32 backendOrder(ma_backend* order);
ma_result initContextOn(ma_backend backend, ma_context& context);

// The channel count an output on device `id` (none: the default output) is opened with: the largest
// native channel count the back end reports, at least 2; 2 when it cannot tell.
ma_uint32 outputChannelsOf(ma_context& context, const ma_device_id* id);

// Opens a sound engine on playback device `id` (none: the default) at 48000 Hz; the engine starts it.
ma_result initOutputEngine(ma_context& context, const ma_device_id* id, ma_uint32 channels,
                           ma_engine& engine);

// Opens a 32-bit float capture device at 48000 Hz and the input's own channel count (the device's
// capture.channels) on `idText` (the default input when it is not a valid id text), on the back end the
// outputs run on. The device owns a context of its own, so that it outlives a restart of the shared one.
ma_result initCaptureDevice(const char* idText, ma_device_data_proc onData, void* userData,
                            ma_device& device);

} // namespace vensara::audio
