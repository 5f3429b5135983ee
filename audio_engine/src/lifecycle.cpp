#include "backend.h"
#include "capture.h"
#include "clips.h"
#include "engine_state.h"
#include "outputs.h"

#include <vensara_audio.h>

#include <optional>

namespace vensara::audio {

EngineState& engineState() {
    static EngineState state{};
    return state;
}

namespace {

void releaseContext() {
    EngineState& state = engineState();
    if (state.initialised) {
        ma_context_uninit(&state.context);
        state.initialised = false;
    }
}

// The first back end, in order, whose default output opens: a back end that starts may still have no output
// to give (ALSA starts without a sound card, or while a JACK server holds the card), and the ones after it
// must then get their turn. When none has one, the first that started stays, so that its devices can be
// listed and another output chosen.
int32_t openContextAndMainOutput() {
    EngineState& state = engineState();
    ma_backend order[MA_BACKEND_COUNT];
    const ma_uint32 count = backendOrder(order);
    std::optional<ma_backend> started;
    for (ma_uint32 i = 0; i < count; ++i) {
        if (initContextOn(order[i], state.context) != MA_SUCCESS) {
            continue;
        }
        state.initialised = true;
        if (openOutputSlot("") == 0) {
            return 0;
        }
        if (!started) {
            started = order[i];
        }
        releaseContext();
    }
    if (started && initContextOn(*started, state.context) == MA_SUCCESS) {
        state.initialised = true;
    }
    return -1;
}

} // namespace

} // namespace vensara::audio

using namespace vensara::audio;

extern "C" {

VN_API int32_t vn_init(void) {
    EngineState& state = engineState();
    if (state.initialised) {
        return 0;
    }
    state.metronomeRoute.deviceId[0] = '\0';
    return openContextAndMainOutput();
}

VN_API int32_t vn_restart(void) {
    // A take that is recording goes on: its device has a context of its own, and an output glitch must
    // not throw away what the performer is playing.
    closeMonitor();
    closeAllOutputs();
    releaseContext();
    return openContextAndMainOutput();
}

VN_API void vn_shutdown(void) {
    cancelTake();
    closeAllOutputs();
    freeAllClips();
    closeMonitor();
    freeTakeBuffer();
    releaseContext();
}

} // extern "C"
