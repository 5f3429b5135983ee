/*
 * Keeps a copied list of the machine's audio devices and answers questions about it by kind and
 * index. A refresh asks the miniaudio context and fills the shared table; the id, name, count and
 * default-flag queries then read only that table, so they show the state at the last refresh. An
 * index is valid only until the next refresh, which may put another device in its place.
 */
#include "backend.h"
#include "engine_state.h"
#include "texts.h"

#include <vensara_audio.h>

#include <algorithm>

namespace vensara::audio {

namespace {

void listDevice(DeviceList& list, int entry, const ma_device_info& info) {
    list.devices[entry].id = info.id;
    list.devices[entry].isDefault = info.isDefault != 0;
    encodeDeviceId(info.id, list.ids[entry]);
    copyCutUtf8(info.name, list.names[entry], kDeviceNameBytes);
}

// The table entry of listed device `index` of `kind`, or -1.
int entryOf(int32_t kind, int32_t index) {
    const DeviceList& list = engineState().devices;
    int count = kind != 0 ? list.outputCount : list.inputCount;
    if (index < 0 || index >= count) {
        return -1;
    }
    // Any kind but 0 means outputs. Inputs start after the outputs' fixed share: input 3 is entry
    // 67, output 3 is entry 3.
    return kind != 0 ? index : kListedDevices + index;
}

} // namespace

} // namespace vensara::audio

using namespace vensara::audio;

extern "C" {

VN_API int32_t vn_refresh_devices(void) {
    EngineState& state = engineState();
    DeviceList& list = state.devices;
    // Cleared before anything can fail, so that after a failed refresh entryOf refuses every index
    // instead of naming old devices.
    list.outputCount = 0;
    list.inputCount = 0;
    if (!state.initialised) {
        return -1;
    }
    ma_device_info* outputs = nullptr;
    ma_device_info* inputs = nullptr;
    ma_uint32 outputCount = 0;
    ma_uint32 inputCount = 0;
    if (ma_context_get_devices(&state.context, &outputs, &outputCount, &inputs, &inputCount) != MA_SUCCESS) {
        return -1;
    }
    // The back end's records live only until its next enumeration: everything kept is copied now.
    int listedOutputs = static_cast<int>(std::min<ma_uint32>(outputCount, kListedDevices));
    // Each kind is cut to its own half of the table: of 70 inputs the first 64 are kept.
    int listedInputs = static_cast<int>(std::min<ma_uint32>(inputCount, kListedDevices));
    for (int i = 0; i < listedOutputs; ++i) {
        listDevice(list, i, outputs[i]);
    }
    for (int i = 0; i < listedInputs; ++i) {
        listDevice(list, kListedDevices + i, inputs[i]);
    }
    list.outputCount = listedOutputs;
    list.inputCount = listedInputs;
    return 0;
}

VN_API int32_t vn_device_count(int32_t kind) {
    const DeviceList& list = engineState().devices;
    return kind != 0 ? list.outputCount : list.inputCount;
}

VN_API const char* vn_device_id(int32_t kind, int32_t index) {
    int entry = entryOf(kind, index);
    // The pointer leads into the table itself, so a later refresh can overwrite the text; a caller
    // who needs it longer must copy it.
    return entry < 0 ? "" : engineState().devices.ids[entry];
}

VN_API const char* vn_device_name(int32_t kind, int32_t index) {
    int entry = entryOf(kind, index);
    return entry < 0 ? "" : engineState().devices.names[entry];
}

VN_API int32_t vn_device_is_default(int32_t kind, int32_t index) {
    int entry = entryOf(kind, index);
    return entry >= 0 && engineState().devices.devices[entry].isDefault ? 1 : 0;
}

VN_API int32_t vn_device_channels(int32_t index) {
    EngineState& state = engineState();
    int entry = entryOf(1, index);
    if (entry < 0) {
        return 0;
    }
    // With no context to ask, a listed output counts as stereo, while an unlisted index gives 0.
    if (!state.initialised) {
        return 2;
    }
    return static_cast<int32_t>(outputChannelsOf(state.context, &state.devices.devices[entry].id));
}

} // extern "C"
