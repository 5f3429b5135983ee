/*
 * Opens sound engines on output devices and leads named lanes into them. A lane's sound group
 * feeds the target of its slot, straight or through a router, and the target is the slot's level
 * meter or, without one, the engine's endpoint. Slots and lanes live in the shared EngineState,
 * where an `inUse` flag marks the entries that hold live miniaudio objects. The context must be
 * initialised before a slot can open, and teardown runs against the flow of building: what plays,
 * then lanes, then meters and engines.
 */
#include "outputs.h"

#include "backend.h"
#include "click.h"
#include "graph_nodes.h"
#include "texts.h"
#include "transport.h"

#include <vensara_audio.h>

#include <cmath>
#include <cstring>

namespace vensara::audio {

namespace {

// The transport's time line on an output opened while it runs: the same distance to the start frame as the
// main output has now, so that what is scheduled there keeps step with the rest.
std::int64_t startClockWhileRunning(OutputSlot& slot) {
    auto now = static_cast<std::int64_t>(ma_engine_get_time_in_pcm_frames(&slot.soundEngine));
    OutputSlot& main = mainOutput();
    // Without another open output to keep step with, the time line starts at this engine's present
    // frame.
    if (!main.inUse || &main == &slot) {
        return now;
    }
    auto mainNow = static_cast<std::int64_t>(ma_engine_get_time_in_pcm_frames(&main.soundEngine));
    // With the main output at frame 96000, its start at 48000 and this engine at frame 480, the
    // result is 480 + (48000 - 96000) = -47040. A start that lies before the engine's first frame
    // is why the clock is signed.
    return now + (main.startClock - mainNow);
}

ma_result initLaneGroup(LaneSlot& lane, OutputSlot& slot) {
    ma_sound_group_config config = ma_sound_group_config_init_2(&slot.soundEngine);
    config.channelsIn = 2;
    config.channelsOut = 2;
    // No pitch: a group's resampler would delay its lane by a frame against the click. No default
    // attachment: the endpoint of an output with other than 2 channels refuses a stereo group.
    config.flags =
        MA_SOUND_FLAG_NO_SPATIALIZATION | MA_SOUND_FLAG_NO_PITCH | MA_SOUND_FLAG_NO_DEFAULT_ATTACHMENT;
    // The group has no way out yet; applyLaneRouting must attach it before the lane can be heard.
    return ma_sound_group_init_ex(&slot.soundEngine, &config, &lane.group);
}

void releaseRouter(LaneSlot& lane) {
    // The flag lets this be called on a lane without a router, as the routing and closing code
    // does.
    if (lane.routerActive) {
        ma_node_uninit(&lane.router.base, nullptr);
        lane.routerActive = false;
    }
}

// Rebuilds the path from the lane's group to its output; answers whether the final attachment held.
bool applyLaneRouting(LaneSlot& lane) {
    EngineState& state = engineState();
    OutputSlot& slot = state.outputs[lane.outputSlot];
    // The old router goes first because its storage in the lane is used again for the new one.
    // Uninitialising it also detaches the group, which is silent until one of the attachments
    // below.
    releaseRouter(lane);
    ma_node* target = outputTarget(slot);
    if (!routerNeeded(lane.firstChannel, lane.width, slot.channels)) {
        return ma_node_attach_output_bus(&lane.group, 0, target, 0) == MA_SUCCESS;
    }
    if (initRouter(lane.router, ma_engine_get_node_graph(&slot.soundEngine), slot.channels, lane.firstChannel,
                   lane.width) != MA_SUCCESS) {
        // Only a stereo output takes the group straight; elsewhere the lane stays silent until routed again.
        return ma_node_attach_output_bus(&lane.group, 0, target, 0) == MA_SUCCESS;
    }
    lane.routerActive = true;
    // The router is joined to the target before the group is joined to the router, and both
    // attachments must hold for the answer to be true.
    bool routerAttached = ma_node_attach_output_bus(&lane.router.base, 0, target, 0) == MA_SUCCESS;
    return ma_node_attach_output_bus(&lane.group, 0, &lane.router.base, 0) == MA_SUCCESS && routerAttached;
}

} // namespace

OutputSlot& mainOutput() {
    EngineState& state = engineState();
    // Looks the lane up without creating it: creating would open an output, and opening one while
    // the transport runs comes back here through startClockWhileRunning.
    LaneSlot* lane = findOrCreateLane(kMainLane, false);
    return state.outputs[lane != nullptr ? lane->outputSlot : 0];
}

ma_uint64 startLead(ma_engine& engine) {
    // At 48000 Hz the second term is 1920 frames, so blocks of 480 frames give 960 + 1920 = 2880.
    return 2 * static_cast<ma_uint64>(engine.nodeGraph.processingSizeInFrames) + kSampleRate / 25;
}

ma_uint64 outputLatency(ma_engine& engine) {
    ma_device* device = ma_engine_get_device(&engine);
    // A rate of 0 would be a division by zero below.
    if (device == nullptr || device->playback.internalSampleRate == 0) {
        return 0;
    }
    ma_uint64 periods = device->playback.internalPeriods > 0 ? device->playback.internalPeriods : 1;
    // Converts device frames to engine frames, multiplying first to keep the precision: 3 periods
    // of 441 frames at 44100 Hz are 3 * 441 * 48000 / 44100 = 1440 frames.
    return periods * device->playback.internalPeriodSizeInFrames * kSampleRate /
           device->playback.internalSampleRate;
}

ma_node* outputTarget(OutputSlot& slot) {
    return slot.meterActive ? static_cast<ma_node*>(&slot.meter.base)
                            : ma_engine_get_endpoint(&slot.soundEngine);
}

int openOutputSlot(const char* deviceId) {
    EngineState& state = engineState();
    if (!state.initialised) {
        return -1;
    }
    // The first free slot is only remembered while the loop runs on, since the device may already
    // be open in a later slot.
    int free = -1;
    for (int i = 0; i < kOutputSlots; ++i) {
        OutputSlot& slot = state.outputs[i];
        if (slot.inUse && std::strcmp(slot.deviceId, deviceId) == 0) {
            return i;
        }
        if (!slot.inUse && free < 0) {
            free = i;
        }
    }
    if (free < 0) {
        return -1;
    }

    OutputSlot& slot = state.outputs[free];
    ma_device_id id;
    // An empty id, or one that cannot be decoded, passes a null device id on and asks for 2
    // channels.
    bool chosen = deviceId[0] != '\0' && decodeDeviceId(deviceId, &id);
    ma_uint32 channels = chosen ? outputChannelsOf(state.context, &id) : 2;
    if (initOutputEngine(state.context, chosen ? &id : nullptr, channels, slot.soundEngine) != MA_SUCCESS) {
        return -1;
    }
    ma_uint32 endpointChannels = ma_node_get_output_channels(ma_engine_get_endpoint(&slot.soundEngine), 0);
    // The endpoint's own channel count is what routing and metering must match; the requested
    // count stands in when the endpoint reports none.
    slot.channels = endpointChannels >= 1 ? endpointChannels : channels;
    slot.meterChannels = slot.channels;
    slot.meterActive =
        initMeter(slot.meter, ma_engine_get_node_graph(&slot.soundEngine), slot.meterChannels) == MA_SUCCESS;
    // A meter that cannot be attached is dropped and the output still opens; outputTarget then
    // leads the lanes straight to the endpoint.
    if (slot.meterActive &&
        ma_node_attach_output_bus(&slot.meter.base, 0, ma_engine_get_endpoint(&slot.soundEngine), 0) !=
            MA_SUCCESS) {
        ma_node_uninit(&slot.meter.base, nullptr);
        slot.meterActive = false;
    }
    std::strcpy(slot.deviceId, deviceId);
    slot.startClock = state.transport.running ? startClockWhileRunning(slot) : 0;
    // Set last, so that each failure above leaves the slot free.
    slot.inUse = true;
    return free;
}

LaneSlot* findOrCreateLane(const char* name, bool create) {
    EngineState& state = engineState();
    if (name == nullptr) {
        return nullptr;
    }
    LaneSlot* free = nullptr;
    for (LaneSlot& lane : state.lanes) {
        if (lane.inUse && std::strcmp(lane.name, name) == 0) {
            return &lane;
        }
        if (!lane.inUse && free == nullptr) {
            free = &lane;
        }
    }
    // The name goes into an entry that is not yet in use, so a failure from here on leaves no lane
    // behind.
    if (!create || free == nullptr || !storeName(name, free->name, kNameBytes)) {
        return nullptr;
    }
    // Gives the default output's slot when it is open already, so lanes share one engine per
    // device.
    int slot = openOutputSlot("");
    if (slot < 0 || initLaneGroup(*free, state.outputs[slot]) != MA_SUCCESS) {
        return nullptr;
    }
    free->deviceId[0] = '\0';
    free->outputSlot = slot;
    free->firstChannel = 0;
    free->width = 2;
    free->routerActive = false;
    // Reads the slot, the channels and the router flag, which must therefore be set before this
    // call.
    applyLaneRouting(*free);
    free->gain = 1.0f;
    free->inUse = true;
    return free;
}

void closeAllOutputs() {
    EngineState& state = engineState();
    // Voices, metronome and preview stop before the groups and engines are taken down.
    stopAllVoices();
    stopMetronome();
    stopPreview();
    // Groups and routers belong to a slot's engine and its node graph, so they go before the
    // engines do.
    for (LaneSlot& lane : state.lanes) {
        if (lane.inUse) {
            ma_sound_group_uninit(&lane.group);
            releaseRouter(lane);
            lane.inUse = false;
        }
    }
    for (OutputSlot& slot : state.outputs) {
        if (slot.inUse) {
            if (slot.meterActive) {
                ma_node_uninit(&slot.meter.base, nullptr);
                slot.meterActive = false;
            }
            ma_engine_uninit(&slot.soundEngine);
            slot.inUse = false;
        }
    }
    state.transport.running = false;
}

} // namespace vensara::audio

using namespace vensara::audio;

extern "C" {

VN_API int32_t vn_lane_gain(const char* lane, float gain) {
    // A NaN would pass both comparisons of the clamp below and be stored as the gain.
    if (std::isnan(gain)) {
        return -1;
    }
    LaneSlot* slot = findOrCreateLane(lane, true);
    if (slot == nullptr) {
        return -1;
    }
    // Clamped to 0 to 1, so 1.7 becomes 1 and -0.5 becomes 0. The lane keeps the value for the new
    // group that vn_lane_route makes when the output changes.
    slot->gain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
    ma_sound_group_set_volume(&slot->group, slot->gain);
    return 0;
}

VN_API int32_t vn_lane_route(const char* lane, const char* device_id, int32_t first_channel, int32_t width) {
    EngineState& state = engineState();
    LaneSlot* slot = findOrCreateLane(lane, true);
    if (slot == nullptr) {
        return -1;
    }
    char id[kDeviceIdBytes];
    normaliseDeviceId(device_id, id);
    int first = first_channel < 0 ? 0 : first_channel;
    int lanes = (width == 1 || width == 2) ? width : 2;
    if (std::strcmp(id, slot->deviceId) == 0 && first == slot->firstChannel && lanes == slot->width) {
        return 0;
    }
    // The new output is opened before the old group is touched, so a failure here leaves the lane
    // on its present route.
    int outputIndex = openOutputSlot(id);
    if (outputIndex < 0) {
        return -1;
    }
    OutputSlot& output = state.outputs[outputIndex];
    // A first channel the output does not have falls back to 0, such as channel 4 on a stereo
    // output.
    if (static_cast<ma_uint32>(first) >= output.channels) {
        first = 0;
    }

    if (outputIndex == slot->outputSlot) {
        slot->firstChannel = first;
        slot->width = lanes;
        // A router that is still needed is only pointed at the new channels, which leaves the
        // graph's connections in place.
        if (slot->routerActive && routerNeeded(first, lanes, output.channels)) {
            setRouterRoute(slot->router, first, lanes);
        } else {
            applyLaneRouting(*slot);
        }
        std::strcpy(slot->deviceId, id);
        return 0;
    }

    // The group belongs to the old output's engine: a new one is made on the new output. Voices attached to
    // the old group fall silent until they are scheduled again.
    ma_sound_group_uninit(&slot->group);
    releaseRouter(*slot);
    if (initLaneGroup(*slot, output) != MA_SUCCESS) {
        // The old group is gone already, so the lane is given up; closeAllOutputs would otherwise
        // uninitialise that group again.
        slot->inUse = false;
        return -1;
    }
    slot->outputSlot = outputIndex;
    slot->firstChannel = first;
    slot->width = lanes;
    applyLaneRouting(*slot);
    // The new group starts at full volume, so the lane's gain is applied again.
    ma_sound_group_set_volume(&slot->group, slot->gain);
    std::strcpy(slot->deviceId, id);
    return 0;
}

VN_API double vn_output_level(void) {
    double level = 0.0;
    for (OutputSlot& slot : engineState().outputs) {
        if (slot.inUse && slot.meterActive) {
            // Taking a peak also resets it, so each call answers for the time since the last one.
            // Quieter outputs are read too, which starts their next measurement as well.
            double peak = takePeak(slot.meter.peak);
            if (peak > level) {
                level = peak;
            }
        }
    }
    return level;
}

VN_API int32_t vn_outputs_running(void) {
    EngineState& state = engineState();
    if (!state.initialised) {
        return 0;
    }
    // One open output whose device is not started makes the answer 0, and so does having no output
    // open.
    bool any = false;
    for (OutputSlot& slot : state.outputs) {
        if (!slot.inUse) {
            continue;
        }
        ma_device* device = ma_engine_get_device(&slot.soundEngine);
        if (device == nullptr || ma_device_get_state(device) != ma_device_state_started) {
            return 0;
        }
        any = true;
    }
    return any ? 1 : 0;
}

VN_API int32_t vn_output_count(void) {
    int32_t count = 0;
    for (const OutputSlot& slot : engineState().outputs) {
        count += slot.inUse ? 1 : 0;
    }
    return count;
}

} // extern "C"
