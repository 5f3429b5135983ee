// Ratios of the engine against a bare miniaudio peer on the same data, measured in one run:
// - mixing 64 voices over 2 outputs in 480-frame blocks (target at most 1.25), with the share of real time;
// - decoding a clip and taking its peaks against decoding it alone (target at most 1.1).
#include "support/fake_audio.h"

#include "engine_state.h"

#include <vensara_audio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace vensara::audio;
using namespace vensara::audio::testing;

namespace {

constexpr int kVoices = 64;
constexpr int kBlocks = 2000;
constexpr ma_uint32 kBlock = 480;

double bestSeconds(int rounds, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        auto begin = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    return best;
}

std::vector<float> music(ma_uint64 frames) {
    std::vector<float> samples(frames * 2);
    for (ma_uint64 i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<float>(0.2 * std::sin(static_cast<double>(i) * 0.031));
        samples[2 * i + 1] = static_cast<float>(0.2 * std::sin(static_cast<double>(i) * 0.017));
    }
    return samples;
}

struct Peer {
    ma_engine engines[2];
    ma_audio_buffer_ref views[kVoices];
    ma_sound sounds[kVoices];
};

double mixPeer(const float* samples, ma_uint64 frames) {
    static Peer peer;
    for (ma_engine& engine : peer.engines) {
        ma_engine_config config = ma_engine_config_init();
        config.noDevice = MA_TRUE;
        config.channels = 2;
        config.sampleRate = 48000;
        config.periodSizeInFrames = kBlock;
        ma_engine_init(&config, &engine);
    }
    for (int i = 0; i < kVoices; ++i) {
        ma_audio_buffer_ref_init(ma_format_f32, 2, samples, frames, &peer.views[i]);
        ma_sound_init_from_data_source(&peer.engines[i % 2], &peer.views[i],
                                       MA_SOUND_FLAG_NO_PITCH | MA_SOUND_FLAG_NO_SPATIALIZATION, nullptr,
                                       &peer.sounds[i]);
        ma_sound_start(&peer.sounds[i]);
    }
    std::vector<float> out(kBlock * 2);
    double seconds = bestSeconds(5, [&] {
        for (int block = 0; block < kBlocks; ++block) {
            for (ma_engine& engine : peer.engines) {
                ma_engine_read_pcm_frames(&engine, out.data(), kBlock, nullptr);
            }
        }
    });
    for (int i = 0; i < kVoices; ++i) {
        ma_sound_uninit(&peer.sounds[i]);
    }
    for (ma_engine& engine : peer.engines) {
        ma_engine_uninit(&engine);
    }
    return seconds;
}

double mixEngine(const std::string& clipPath) {
    FakeAudio audio{{{"Main", 2, true}, {"Second", 2, false}}, {}};
    vn_init();
    vn_load("music", clipPath.c_str());
    std::string second = FakeAudio::idText(true, 1);
    for (int lane = 0; lane < 8; ++lane) {
        std::string name = "audio-" + std::to_string(lane);
        vn_lane_route(name.c_str(), lane % 2 == 0 ? "" : second.c_str(), 0, 2);
        vn_lane_gain(name.c_str(), 0.8f);
    }
    vn_start(0.0);
    for (int i = 0; i < kVoices; ++i) {
        vn_schedule("music", ("audio-" + std::to_string(i % 8)).c_str(), 0.0, 0.0, 0.0, 0.0);
    }
    std::vector<float> out(kBlock * 2);
    return bestSeconds(5, [&] {
        for (int block = 0; block < kBlocks; ++block) {
            for (int slot = 0; slot < 2; ++slot) {
                ma_engine_read_pcm_frames(&engineState().outputs[slot].soundEngine, out.data(), kBlock,
                                          nullptr);
            }
        }
    });
}

// Decoding as the engine must, into a clip, with and without taking 1000 peaks afterwards.
double decodeIntoClip(const std::string& path, bool withPeaks) {
    FakeAudio audio{{{"Main", 2, true}}, {}};
    vn_init();
    std::vector<float> peaks(2 * 1000);
    return bestSeconds(5, [&] {
        vn_load("clip", path.c_str());
        if (withPeaks) {
            vn_peaks("clip", peaks.data(), 1000);
        }
        vn_unload("clip");
    });
}

} // namespace

int main() {
    ScratchFolder folder;
    std::string clip = folder.file("music.wav");
    ma_uint64 clipFrames = static_cast<ma_uint64>(kBlocks) * kBlock * 6; // longer than every round
    std::vector<float> samples = music(clipFrames);
    writeFloatWav(clip, samples, 2);

    double ours = mixEngine(clip);
    double peer = mixPeer(samples.data(), clipFrames);
    double realTime = static_cast<double>(kBlocks) * kBlock / 48000.0;
    std::printf("mix 64 voices over 2 outputs, 480-frame blocks: engine/peer = %.3f (target <= 1.25); "
                "engine uses %.2f%% of real time, peer %.2f%%\n",
                ours / peer, 100.0 * ours / realTime, 100.0 * peer / realTime);

    std::string peaksClip = folder.file("peaks.wav");
    writeFloatWav(peaksClip, music(60 * 48000), 2);
    double alone = decodeIntoClip(peaksClip, false);
    double withPeaks = decodeIntoClip(peaksClip, true);
    std::printf("decode 60 s to peaks / decode alone = %.3f (target <= 1.1)\n", withPeaks / alone);
    return 0;
}
