#include "backend.h"
#include "capture.h"
#include "clips.h"
#include "engine_state.h"
#include "outputs.h"

#include <vensara_audio.h>

namespace vensara::audio {

EngineState& engineState() {
    static EngineState state{};
    return state;
}

namespace {

int32_t openContextAndMainOutput() {
    EngineState& state = engineState();
    if (initContext(state.context) != MA_SUCCESS) {
        return -1;
    }
    state.initialised = true;
    return openOutputSlot("") == 0 ? 0 : -1;
}

void releaseContext() {
    EngineState& state = engineState();
    if (state.initialised) {
        ma_context_uninit(&state.context);
        state.initialised = false;
    }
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
