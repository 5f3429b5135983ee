// Ratios of the engine against a bare miniaudio peer on the same data, measured in one run:
// - mixing 64 voices over 2 outputs in 480-frame blocks (target at most 1.25), with the share of real time;
// - loading a clip and answering its peaks against a bare decode of the same file to the same format, for
//   each of several formats (target at most 1.1).
// Engine and peer take turns round by round, after a warm-up round each, so that both meet the same state
// of the machine; each side's fastest round counts, and the median of the per-round ratios is shown beside.
#include "support/fake_audio.h"

#include "engine_state.h"

#include <vensara_audio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vensara::audio;
using namespace vensara::audio::testing;

namespace {

constexpr int kVoices = 64;
constexpr int kLanes = 8;
constexpr ma_uint32 kBlock = 480;
constexpr int kBlocksPerRound = 50; // 0.5 s of audio on each output
constexpr int kMixRounds = 101;
constexpr int kDecodeRounds = 15;
constexpr int kPeakCount = 3000; // what the application asks of a 60 s clip (one pair per 20 ms)

double secondsOf(const std::function<void()>& work) {
    auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

struct Comparison {
    double fastestOurs;
    double fastestPeer;
    double medianRatio;
};

// One warm-up round each, then `rounds` rounds taking turns (the order swapping every round).
Comparison compare(int rounds, const std::function<void()>& ours, const std::function<void()>& peer) {
    ours();
    peer();
    std::vector<double> ratios;
    Comparison result{1e300, 1e300, 0.0};
    for (int round = 0; round < rounds; ++round) {
        double a = 0.0;
        double b = 0.0;
        if (round % 2 == 0) {
            a = secondsOf(ours);
            b = secondsOf(peer);
        } else {
            b = secondsOf(peer);
            a = secondsOf(ours);
        }
        result.fastestOurs = std::min(result.fastestOurs, a);
        result.fastestPeer = std::min(result.fastestPeer, b);
        ratios.push_back(a / b);
    }
    std::sort(ratios.begin(), ratios.end());
    result.medianRatio = ratios[ratios.size() / 2];
    return result;
}

std::vector<float> music(ma_uint64 frames) {
    std::vector<float> samples(frames * 2);
    for (ma_uint64 i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<float>(0.2 * std::sin(static_cast<double>(i) * 0.031));
        samples[2 * i + 1] = static_cast<float>(0.2 * std::sin(static_cast<double>(i) * 0.017));
    }
    return samples;
}

// The same sounds on bare miniaudio engines: each voice a sound straight on its output's endpoint.
class PeerMix {
public:
    PeerMix(const float* samples, ma_uint64 frames) {
        for (ma_engine& engine : m_engines) {
            ma_engine_config config = ma_engine_config_init();
            config.noDevice = MA_TRUE;
            config.channels = 2;
            config.sampleRate = 48000;
            config.periodSizeInFrames = kBlock;
            check(ma_engine_init(&config, &engine));
        }
        for (int i = 0; i < kVoices; ++i) {
            check(ma_audio_buffer_ref_init(ma_format_f32, 2, samples, frames, &m_views[i]));
            check(ma_sound_init_from_data_source(&m_engines[i % 2], &m_views[i],
                                                 MA_SOUND_FLAG_NO_PITCH | MA_SOUND_FLAG_NO_SPATIALIZATION,
                                                 nullptr, &m_sounds[i]));
            check(ma_sound_start(&m_sounds[i]));
        }
    }
    ~PeerMix() {
        for (ma_sound& sound : m_sounds) {
            ma_sound_uninit(&sound);
        }
        for (ma_engine& engine : m_engines) {
            ma_engine_uninit(&engine);
        }
    }
    PeerMix(const PeerMix&) = delete;
    PeerMix& operator=(const PeerMix&) = delete;

    void round(float* out) {
        for (int block = 0; block < kBlocksPerRound; ++block) {
            for (ma_engine& engine : m_engines) {
                ma_engine_read_pcm_frames(&engine, out, kBlock, nullptr);
            }
        }
    }

private:
    static void check(ma_result result) {
        if (result != MA_SUCCESS) {
            std::fprintf(stderr, "peer set-up failed: %d\n", result);
            std::exit(1);
        }
    }

    ma_engine m_engines[2];
    ma_audio_buffer_ref m_views[kVoices];
    ma_sound m_sounds[kVoices];
};

// The engine on two fake stereo outputs, 8 lanes at a gain below 1, half of them on each output.
void setUpEngineMix(const std::string& clipPath) {
    vn_init();
    if (vn_load("music", clipPath.c_str()) != 0) {
        std::fprintf(stderr, "engine set-up failed: the clip did not load\n");
        std::exit(1);
    }
    std::string second = FakeAudio::idText(true, 1);
    for (int lane = 0; lane < kLanes; ++lane) {
        std::string name = "audio-" + std::to_string(lane);
        vn_lane_route(name.c_str(), lane % 2 == 0 ? "" : second.c_str(), 0, 2);
        vn_lane_gain(name.c_str(), 0.8f);
    }
    vn_start(0.0);
    for (int i = 0; i < kVoices; ++i) {
        vn_schedule("music", ("audio-" + std::to_string(i % kLanes)).c_str(), 0.0, 0.0, 0.0, 0.0);
    }
}

void engineMixRound(float* out) {
    for (int block = 0; block < kBlocksPerRound; ++block) {
        for (int slot = 0; slot < 2; ++slot) {
            ma_engine_read_pcm_frames(&engineState().outputs[slot].soundEngine, out, kBlock, nullptr);
        }
    }
}

// A bare decode to what the engine keeps: 32-bit float stereo at 48000 Hz, in one buffer of the length the
// decoder tells.
void decodeAlone(const std::string& path) {
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 2, 48000);
    ma_decoder decoder;
    if (ma_decoder_init_file(path.c_str(), &config, &decoder) != MA_SUCCESS) {
        std::fprintf(stderr, "peer decode failed\n");
        std::exit(1);
    }
    ma_uint64 frames = 0;
    ma_decoder_get_length_in_pcm_frames(&decoder, &frames);
    auto* samples = static_cast<float*>(std::malloc(frames * 2 * sizeof(float)));
    if (samples == nullptr) {
        std::fprintf(stderr, "peer decode ran out of memory\n");
        std::exit(1);
    }
    ma_uint64 read = 0;
    ma_decoder_read_pcm_frames(&decoder, samples, frames, &read);
    ma_decoder_uninit(&decoder);
    std::free(samples);
}

std::vector<std::int16_t> pcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    ma_pcm_f32_to_s16(pcm.data(), samples.data(), samples.size(), ma_dither_mode_none);
    return pcm;
}

// A 16-bit PCM WAV file of interleaved stereo `samples` at 48000 Hz.
void writePcm16Wav(const std::string& path, const std::vector<std::int16_t>& samples) {
    ma_encoder_config config = ma_encoder_config_init(ma_encoding_format_wav, ma_format_s16, 2, 48000);
    ma_encoder encoder;
    ma_uint64 written = 0;
    if (ma_encoder_init_file(path.c_str(), &config, &encoder) != MA_SUCCESS) {
        std::fprintf(stderr, "writing the 16-bit WAV failed\n");
        std::exit(1);
    }
    ma_result result = ma_encoder_write_pcm_frames(&encoder, samples.data(), samples.size() / 2, &written);
    ma_encoder_uninit(&encoder);
    if (result != MA_SUCCESS || written != samples.size() / 2) {
        std::fprintf(stderr, "writing the 16-bit WAV failed\n");
        std::exit(1);
    }
}

void loadToPeaks(const std::string& path, std::vector<float>& peaks) {
    if (vn_load("clip", path.c_str()) != 0 || vn_peaks("clip", peaks.data(), kPeakCount) != 0) {
        std::fprintf(stderr, "engine load failed\n");
        std::exit(1);
    }
    vn_unload("clip");
}

} // namespace

int main() {
    ScratchFolder folder;
    double realTime = static_cast<double>(kBlocksPerRound) * kBlock / 48000.0;
    {
        // Long enough for every round, the warm-ups and the engine's start lead.
        ma_uint64 clipFrames = static_cast<ma_uint64>(kMixRounds + 3) * kBlocksPerRound * kBlock;
        std::vector<float> samples = music(clipFrames);
        std::string clip = folder.file("music.wav");
        writeFloatWav(clip, samples, 2);

        FakeAudio audio{{{"Main", 2, true}, {"Second", 2, false}}, {}};
        setUpEngineMix(clip);
        auto peer = std::make_unique<PeerMix>(samples.data(), clipFrames);
        std::vector<float> out(kBlock * 2);
        Comparison mix = compare(
            kMixRounds, [&] { engineMixRound(out.data()); }, [&] { peer->round(out.data()); });
        std::printf("mix 64 voices over 2 outputs, 480-frame blocks: engine/peer = %.3f (target <= 1.25; "
                    "median of %d rounds %.3f); engine uses %.3f%% of real time, peer %.3f%%\n",
                    mix.fastestOurs / mix.fastestPeer, kMixRounds, mix.medianRatio,
                    100.0 * mix.fastestOurs / realTime, 100.0 * mix.fastestPeer / realTime);
    }
    {
        // A float file at the engine's rate, whose decode is little more than the system's copy out of the
        // page cache; one at 44100 Hz, whose decode resamples; the formats songs mostly come in. The FLAC
        // file holds its samples verbatim and the MP3 file silent frames: the only ones the bench can make.
        std::vector<float> minute = music(60 * 48000);
        std::vector<std::pair<const char*, std::string>> files = {
            {"48 kHz float WAV", folder.file("peaks.wav")},
            {"44.1 kHz float WAV", folder.file("peaks-44100.wav")},
            {"48 kHz 16-bit WAV", folder.file("peaks-16.wav")},
            {"48 kHz 16-bit FLAC (verbatim)", folder.file("peaks.flac")},
            {"48 kHz silent mono MP3", folder.file("peaks.mp3")}};
        writeFloatWav(files[0].second, minute, 2);
        writeFloatWav(files[1].second, music(60 * 44100), 2, 44100);
        writePcm16Wav(files[2].second, pcm16(minute));
        writeFlac(files[3].second, pcm16(minute), 48000);
        writeSilentMp3(files[4].second, 60 * 48000 / 1152);

        FakeAudio audio{{{"Main", 2, true}}, {}};
        vn_init();
        std::vector<float> peaks(2 * kPeakCount);
        for (const auto& [name, path] : files) {
            Comparison decode = compare(
                kDecodeRounds, [&] { loadToPeaks(path, peaks); }, [&] { decodeAlone(path); });
            std::printf(
                "load a 60 s %s and answer %d peaks / bare decode = %.3f (target <= 1.1; median of %d "
                "rounds %.3f)\n",
                name, kPeakCount, decode.fastestOurs / decode.fastestPeer, kDecodeRounds, decode.medianRatio);
        }
    }
    return 0;
}
