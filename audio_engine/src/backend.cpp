#include "backend.h"

#include "texts.h"

#include <algorithm>
#include <cstring>

namespace vensara::audio {

namespace {

const ma_backend* chosenBackends(const BackendChoice& choice) {
    return choice.backendCount > 0 ? choice.backends : nullptr;
}

const ma_context_config* chosenConfig(const BackendChoice& choice) {
    return choice.hasConfig ? &choice.config : nullptr;
}

} // namespace

void chooseBackends(const ma_backend* backends, ma_uint32 count, const ma_context_config* config) {
    BackendChoice& choice = engineState().backendChoice;
    choice.backendCount = std::min<ma_uint32>(count, static_cast<ma_uint32>(std::size(choice.backends)));
    std::copy(backends, backends + choice.backendCount, choice.backends);
    choice.hasConfig = config != nullptr;
    if (config != nullptr) {
        choice.config = *config;
    }
}

ma_uint32 backendOrder(ma_backend* order) {
    const BackendChoice& choice = engineState().backendChoice;
    if (choice.backendCount > 0) {
        std::copy(choice.backends, choice.backends + choice.backendCount, order);
        return choice.backendCount;
    }
    // miniaudio's own default order: every back end, in the order of its enumeration.
    for (int backend = 0; backend < MA_BACKEND_COUNT; ++backend) {
        order[backend] = static_cast<ma_backend>(backend);
    }
    return MA_BACKEND_COUNT;
}

ma_result initContextOn(ma_backend backend, ma_context& context) {
    return ma_context_init(&backend, 1, chosenConfig(engineState().backendChoice), &context);
}

ma_uint32 outputChannelsOf(ma_context& context, const ma_device_id* id) {
    if (id == nullptr) {
        return 2;
    }
    ma_device_info info;
    if (ma_context_get_device_info(&context, ma_device_type_playback, id, &info) != MA_SUCCESS) {
        return 2;
    }
    ma_uint32 channels = 2;
    for (ma_uint32 i = 0; i < info.nativeDataFormatCount; ++i) {
        channels = std::max(channels, info.nativeDataFormats[i].channels);
    }
    return channels;
}

ma_result initOutputEngine(ma_context& context, const ma_device_id* id, ma_uint32 channels,
                           ma_engine& engine) {
    ma_engine_config config = ma_engine_config_init();
    config.pContext = &context;
    config.pPlaybackDeviceID = const_cast<ma_device_id*>(id);
    config.channels = channels;
    config.sampleRate = kSampleRate;
    return ma_engine_init(&config, &engine);
}

ma_result initCaptureDevice(const char* idText, ma_device_data_proc onData, void* userData,
                            ma_device& device) {
    ma_device_id id;
    bool chosen = idText != nullptr && idText[0] != '\0' && decodeDeviceId(idText, &id);
    ma_device_config config = ma_device_config_init(ma_device_type_capture);
    config.capture.pDeviceID = chosen ? &id : nullptr;
    config.capture.format = ma_format_f32;
    // The input's own channel count: some back ends (JACK) cannot open a capture device at another one.
    config.capture.channels = 0;
    config.sampleRate = kSampleRate;
    config.dataCallback = onData;
    config.pUserData = userData;
    // Samples go straight to the data function as the back end delivers them, so that a take ends with
    // the last block the input gave, not the last whole period.
    config.noFixedSizedCallback = MA_TRUE;
    // On the back end the outputs run on, whose device ids the input lists hold.
    const EngineState& state = engineState();
    const BackendChoice& choice = state.backendChoice;
    if (state.initialised) {
        const ma_backend backend = state.context.backend;
        return ma_device_init_ex(&backend, 1, chosenConfig(choice), &config, &device);
    }
    return ma_device_init_ex(chosenBackends(choice), choice.backendCount, chosenConfig(choice), &config,
                             &device);
}

} // namespace vensara::audio
