/*
 * Exercises loading, decoding, publishing and measuring of clips through the vn_ functions, mostly
 * on audio files that each test writes into a scratch folder. The fixture initialises the library
 * before every test, and results are read back both through the vn_ calls and straight from the
 * slot table in engineState(). Expected values come from a second, simpler route: a plain
 * miniaudio decoding for samples and a scan of every frame for peaks. Comparisons of samples are
 * mostly bit for bit, so a fast path must not differ from the decoder even by rounding. A name
 * stays taken until vn_unload, so loops that reuse one unload it at the end of each round.
 */
#include "support/fake_audio.h"

#include "engine_state.h"
#include "native_wave.h"
#include "sample_range.h"

#include <vensara_audio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

// The sanitizers reserve terabytes of address space, so a limit on it can be tested only without them. GCC
// names them in macros, clang as features.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VENSARA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The __has_feature test stands in an #if of its own, because a preprocessor without that operator
// could not parse the call, even behind a false defined().
#define VENSARA_SANITIZED 1
#endif
#endif
#ifndef VENSARA_SANITIZED
#define VENSARA_SANITIZED 0
#endif

using namespace vensara::audio;
using namespace vensara::audio::testing;

namespace {

// The bytes of a WAV file: a "fmt " chunk of `format` (16 bytes, or 40 with the extensible tail), any
// `before` chunks, then a data chunk of `samples` that claims `claimed` bytes (its real size when 0).
struct WaveLayout {
    const char* name;
    // 3 stores floats; the other value used here, 1, stores integers. With an extensible header it
    // moves into the tail and the "fmt " chunk itself carries 0xFFFE.
    std::uint32_t tag;
    std::uint32_t channels;
    std::uint32_t rate;
    // A multiple of 8 from 8 to 32: waveBytes divides it by 8 for the sample size and shifts by 32
    // minus it.
    std::uint32_t bits;
    std::uint32_t extensibleMask; // 0xFFFFFFFF: a plain header; otherwise the extensible tail's speakers
    bool native;                  // read without the decoder
    // Changes only the size field of the data chunk; the samples written and the RIFF size stay
    // true.
    std::uint32_t claimed = 0;
    // Puts a chunk with 5 bytes of content before the data. With its 8-byte header and the pad
    // byte it moves the samples 14 bytes further on.
    bool oddChunkBefore = false;
};

// Appends the lowest `bytes` bytes of `value`, least significant first, and drops the rest:
// put(out, 48000, 4) appends 80 BB 00 00. `bytes` may be at most 8, the width of the value.
void put(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Appends the characters without the terminating zero, which would otherwise shift every field
// after a chunk name.
void putText(std::vector<unsigned char>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// Samples of `layout` from a noise generator, spanning the whole range of the stored form.
std::vector<unsigned char> waveBytes(const WaveLayout& layout, std::uint64_t frames) {
    std::vector<unsigned char> data;
    // A fixed seed makes the bytes repeatable: two calls with the same layout and length give the
    // same file.
    std::uint32_t seed = 99;
    std::uint32_t sampleBytes = layout.bits / 8;
    for (std::uint64_t i = 0; i < frames * layout.channels; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the overflow is part of the generator.
        seed = seed * 1664525u + 1013904223u;
        // Dividing a signed 32-bit value by 2.0e9 reaches about 1.07 either way, so some float
        // samples lie beyond full scale and a reader that clips them would differ.
        if (layout.tag == 3) {
            put(data,
                std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int32_t>(seed)) / 2.0e9f),
                4);
        } else {
            // Keeps the top bits of the seed: for 24 bits it shifts by 8 and stores 3 bytes, for
            // 32 bits it shifts by 0.
            put(data, seed >> (32 - layout.bits), static_cast<int>(sampleBytes));
        }
    }
    bool extensible = layout.extensibleMask != 0xFFFFFFFF;
    std::vector<unsigned char> out;
    putText(out, "RIFF");
    // Holds the place of the RIFF size, which is filled in at the end when the length is known.
    put(out, 0, 4);
    putText(out, "WAVEfmt ");
    // The extensible tail adds 24 bytes to the 16: its own 2-byte size and the 22 bytes that this
    // size counts.
    put(out, extensible ? 40 : 16, 4);
    put(out, extensible ? 0xFFFE : layout.tag, 2);
    put(out, layout.channels, 2);
    put(out, layout.rate, 4);
    put(out, layout.rate * layout.channels * sampleBytes, 4);
    put(out, layout.channels * sampleBytes, 2);
    put(out, layout.bits, 2);
    if (extensible) {
        // Counts what follows in the chunk: 2 bytes of valid bits, 4 of speaker mask, 2 of tag and
        // the 14 fixed bytes below.
        put(out, 22, 2);
        put(out, layout.bits, 2);
        put(out, layout.extensibleMask, 4);
        put(out, layout.tag, 2);
        for (unsigned char byte :
             {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
            out.push_back(byte);
        }
    }
    if (layout.oddChunkBefore) {
        putText(out, "LIST");
        put(out, 5, 4);
        putText(out, "INFOa");
        out.push_back(0); // the pad byte after an odd-sized chunk
    }
    putText(out, "data");
    put(out, layout.claimed != 0 ? layout.claimed : data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    // The RIFF size leaves out the 8 bytes of "RIFF" and the size field itself. It counts the
    // bytes really written, also when the data chunk claims more.
    std::uint32_t riff = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

// What the decoder alone gives for a file.
std::vector<float> decodedAlone(const std::string& path) {
    // Asks miniaudio for the form that clips are compared in: interleaved stereo floats at
    // kSampleRate. Mixing of channels and resampling therefore happen inside the decoder.
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 2, kSampleRate);
    ma_decoder decoder;
    if (ma_decoder_init_file(path.c_str(), &config, &decoder) != MA_SUCCESS) {
        // An empty result stands for a file that did not open; callers that could mistake it for a
        // match assert that it is not empty.
        return {};
    }
    std::vector<float> samples;
    float piece[2 * 4096];
    ma_uint64 read = 0;
    // `read` counts frames, so the last, shorter piece adds only the 2 * read floats that were
    // filled.
    while (ma_decoder_read_pcm_frames(&decoder, piece, 4096, &read) == MA_SUCCESS && read > 0) {
        samples.insert(samples.end(), piece, piece + 2 * read);
    }
    ma_decoder_uninit(&decoder);
    return samples;
}

// The (low, high) of each of `count` equal buckets of interleaved stereo `samples`, by one scan of every
// frame: what the summary and the frames around it must give.
std::vector<float> scannedPeaks(const std::vector<float>& samples, ma_uint64 count) {
    const ma_uint64 frames = samples.size() / 2;
    std::vector<float> peaks(2 * count);
    for (ma_uint64 i = 0; i < count; ++i) {
        // Bucket i runs from i * frames / count up to the start of the next, but covers at least
        // one frame. With 2 frames and 4 buckets, buckets 0 and 1 both take frame 0, and buckets 2
        // and 3 both take frame 1.
        ma_uint64 start = i * frames / count;
        ma_uint64 end = std::min(std::max((i + 1) * frames / count, start + 1), frames);
        // Both bounds start at zero, so a bucket of positive samples only still has a low of 0,
        // and one of negative samples only a high of 0.
        float low = 0.0f;
        float high = 0.0f;
        for (ma_uint64 k = 2 * start; k < 2 * end; ++k) {
            // The order of the arguments matters: std::min and std::max return the first unless
            // the second compares strictly beyond it. A NaN or a -0 in the sample thus leaves the
            // bound as it was, which keeps it a number and a positive zero.
            low = std::min(low, samples[k]);
            high = std::max(high, samples[k]);
        }
        peaks[2 * i] = low;
        peaks[2 * i + 1] = high;
    }
    return peaks;
}

// Fixture for all tests here. Its members are constructed before SetUp runs, so the fake audio and
// the folder exist when vn_init is called.
class Clips : public ::testing::Test {
protected:
    // A failed initialisation is fatal in SetUp, and GoogleTest then skips the body of the test.
    void SetUp() override { ASSERT_EQ(vn_init(), 0); }

    // Looks a clip up by name in the engine's own table, passing over slots not in use. The
    // reference is to the slot itself, not a copy, so it describes the clip only while that stays
    // loaded.
    const ClipSlot& clip(const char* name) {
        for (const ClipSlot& slot : engineState().clips) {
            if (slot.inUse && std::strcmp(slot.name, name) == 0) {
                return slot;
            }
        }
        // A reference has no value for "none", so a missing clip ends the test with an exception.
        throw std::logic_error("no such clip");
    }

    FakeAudio m_audio{{{"Main", 2, true}}, {}};
    ScratchFolder m_folder;
};

// Each file carries an extension that does not fit its content, such as MP3 data in c.wav, so a
// choice of decoder by extension would fail.
TEST_F(Clips, DecodesWavFlacAndMp3ByContentWhateverTheExtension) {
    std::vector<float> wav{0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f};
    writeFloatWav(m_folder.file("a.bin"), wav, 2);
    ASSERT_EQ(vn_load("wav", m_folder.file("a.bin").c_str()), 0);
    EXPECT_EQ(clip("wav").frames, 3u);
    // Samples are interleaved, so index 3 is the right channel of frame 1.
    EXPECT_EQ(clip("wav").samples[3], -0.5f);

    std::vector<std::int16_t> flac;
    for (int i = 0; i < 3000; ++i) {
        // The largest value, 2999 * 10 = 29990, still fits 16 bits.
        flac.push_back(static_cast<std::int16_t>(i * 10));
        flac.push_back(static_cast<std::int16_t>(-i * 10));
    }
    writeFlac(m_folder.file("b.webm"), flac, 48000);
    ASSERT_EQ(vn_load("flac", m_folder.file("b.webm").c_str()), 0);
    ASSERT_EQ(clip("flac").frames, 3000u);
    // A 16-bit sample becomes a float by division by 32768; frame 1234 holds 12340 on the left and
    // its negative on the right.
    EXPECT_FLOAT_EQ(clip("flac").samples[2 * 1234], 12340.0f / 32768.0f);
    EXPECT_FLOAT_EQ(clip("flac").samples[2 * 1234 + 1], -12340.0f / 32768.0f);

    writeSilentMp3(m_folder.file("c.wav"), 20);
    ASSERT_EQ(vn_load("mp3", m_folder.file("c.wav").c_str()), 0);
    // An MP3 frame holds 1152 samples per channel. The bounds accept a range of lengths, from just
    // over 10 of the 20 frames up to all of them.
    EXPECT_GT(clip("mp3").frames, 10u * 1152u);
    EXPECT_LE(clip("mp3").frames, 20u * 1152u);

    std::vector<float> mono(4410, 0.5f);
    writeFloatWav(m_folder.file("d.wav"), mono, 1, 44100);
    ASSERT_EQ(vn_load("resampled", m_folder.file("d.wav").c_str()), 0);
    // 4410 frames at 44100 Hz last 100 ms, which is 4800 frames at 48000 Hz. The two frames of
    // tolerance are about 0.04 ms, too little to change the rounded duration below.
    EXPECT_NEAR(static_cast<double>(clip("resampled").frames), 4800.0, 2.0) << "converted to 48000 Hz";
    EXPECT_EQ(vn_duration_ms("resampled"), 100);
}

// Long enough to be read in parallel parts, and ending inside a summary block.
constexpr std::uint64_t kLayoutFrames = 9 * 48000 + 37;
// `native` is the answer expected from findNativeSamples. In these rows it is true for 48000 Hz
// stereo of 16, 24 or 32 bits, with a plain header or with a speaker mask of 0x3 or 0. Other
// rates, mono, 8 bits, a mask of 0xC and a claimed size of 0xFFFFFFFF go to the decoder, while a
// claim of 0x7FFFFFF0 beyond the end of the file stays native.
const WaveLayout kLayouts[] = {
    {"float", 3, 2, 48000, 32, 0xFFFFFFFF, true},
    {"16-bit", 1, 2, 48000, 16, 0xFFFFFFFF, true},
    {"24-bit", 1, 2, 48000, 24, 0xFFFFFFFF, true},
    {"32-bit", 1, 2, 48000, 32, 0xFFFFFFFF, true},
    {"extensible float, front pair", 3, 2, 48000, 32, 0x3, true},
    {"extensible 24-bit, no speakers named", 1, 2, 48000, 24, 0, true},
    {"odd-sized chunk before the data", 1, 2, 48000, 16, 0xFFFFFFFF, true, 0, true},
    {"data claims more than the file holds", 1, 2, 48000, 24, 0xFFFFFFFF, true, 0x7FFFFFF0},
    {"extensible, centre and bass speakers", 3, 2, 48000, 32, 0xC, false},
    {"mono", 3, 1, 48000, 32, 0xFFFFFFFF, false},
    {"44.1 kHz", 1, 2, 44100, 16, 0xFFFFFFFF, false},
    {"float at 44.1 kHz", 3, 2, 44100, 32, 0xFFFFFFFF, false},
    {"8-bit", 1, 2, 48000, 8, 0xFFFFFFFF, false},
    {"streamed, data of unknown length", 1, 2, 48000, 16, 0xFFFFFFFF, false, 0xFFFFFFFF},
    {"streamed float", 3, 2, 48000, 32, 0xFFFFFFFF, false, 0xFFFFFFFF},
};

// Runs every layout through both questions: whether the header is recognised for direct reading,
// and whether the loaded clip equals the decoder's output either way.
TEST_F(Clips, WavFilesGiveWhatTheDecoderGivesWhicheverWayTheyAreRead) {
    const std::uint64_t frames = kLayoutFrames;
    for (const WaveLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        std::string path = m_folder.file("layout.wav");
        std::vector<unsigned char> bytes = waveBytes(layout, frames);
        writeBytes(path, bytes);
        NativeSamples found;
        // Only the first kNativeHeaderBytes are handed over, together with the size of the whole
        // file, so the layout must be recognisable from the start of the file alone.
        EXPECT_EQ(
            findNativeSamples(bytes.data(), std::min(bytes.size(), kNativeHeaderBytes), bytes.size(), found),
            layout.native);

        std::vector<float> expected = decodedAlone(path);
        ASSERT_FALSE(expected.empty());
        const int32_t told = vn_file_ms(path.c_str());
        ASSERT_EQ(vn_load("layout", path.c_str()), 0);
        EXPECT_EQ(told, vn_duration_ms("layout")) << "the file tells the length it decodes to";
        const ClipSlot& loaded = clip("layout");
        // Must be fatal: the memcmp below reads expected.size() floats from the clip and would run
        // past a shorter one.
        ASSERT_EQ(loaded.frames * 2, expected.size());
        EXPECT_EQ(std::memcmp(loaded.samples, expected.data(), expected.size() * sizeof(float)), 0);
        // Only whole blocks have a summary; the division drops the frames after the last one. Each
        // block gives two floats, low and high.
        std::vector<float> ranges(2 * (loaded.frames / kPeakBlockFrames));
        summariseBlocks(expected.data(), ranges.size() / 2, 2 * kPeakBlockFrames, ranges.data());
        EXPECT_EQ(std::memcmp(loaded.blockRanges, ranges.data(), ranges.size() * sizeof(float)), 0);
        // Loading a known name returns the clip already there, so without this the next layout
        // would be compared with the previous one's samples.
        vn_unload("layout");
    }
}

// A FLAC file of `frames` frames whose stream header claims `claimed`.
void writeFlacClaiming(const std::string& path, std::size_t frames, ma_uint32 rate, std::uint64_t claimed) {
    // Writes a true file first and then overwrites the total in its header, so everything but the
    // claim agrees with the data.
    writeFlac(path, std::vector<std::int16_t>(2 * frames, 100), rate);
    std::vector<unsigned char> bytes = readBytes(path);
    // The 36-bit total ends the 64 bits of rate, channels and sample size from byte 18.
    bytes[21] = static_cast<unsigned char>((bytes[21] & 0xF0) | ((claimed >> 32) & 0x0F));
    // The low 32 bits of the total go into bytes 22 to 25, most significant first: two hours,
    // 345,600,000 frames, become 14 99 70 00. The top 4 bits went into the low half of byte 21,
    // whose high half belongs to the sample size and is kept.
    for (int i = 0; i < 4; ++i) {
        bytes[22 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(claimed >> (24 - 8 * i));
    }
    writeBytes(path, bytes);
}

// The told length comes from headers only: a claim of two hours over a second of data is answered as such.
TEST_F(Clips, FileLengthIsWhatTheFileTellsAndTakesNoSlot) {
    constexpr std::uint64_t kTwoHours = 7200ull * 48000;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
        int32_t ms;
        // Whether loading the file gives the same duration. False where the header claims more
        // than the data holds, or where no length is expected at all.
        bool decodesToIt;
    };
    const Case cases[] = {
        {"FLAC", [](const std::string& p) { writeFlacClaiming(p, 4800, 48000, 4800); }, 100, true},
        {"FLAC at 44.1 kHz", [](const std::string& p) { writeFlacClaiming(p, 4410, 44100, 4410); }, 100,
         true},
        {"MP3", [](const std::string& p) { writeSilentMp3(p, 50); }, 1200, true},
        {"FLAC claiming two hours",
         [](const std::string& p) { writeFlacClaiming(p, 4800, 48000, kTwoHours); }, 7'200'000, false},
        {"mono WAV claiming two hours",
         [](const std::string& p) {
             // 16-bit mono takes 2 bytes a frame, so two hours are 691,200,000 bytes, which fits
             // the 32-bit size field.
             writeBytes(p, waveBytes({"", 1, 1, 48000, 16, 0xFFFFFFFF, false,
                                      static_cast<std::uint32_t>(2 * kTwoHours)},
                                     48000));
         },
         7'200'000, false},
        {"stereo 48 kHz WAV claiming two hours: the frames it holds",
         [](const std::string& p) {
             // The claim is again two hours, at 4 bytes a frame, but this layout is read directly
             // and its length is bounded by the bytes in the file: 48000 frames, or 1000 ms.
             writeBytes(p, waveBytes({"", 1, 2, 48000, 16, 0xFFFFFFFF, true,
                                      static_cast<std::uint32_t>(4 * kTwoHours)},
                                     48000));
         },
         1000, true},
        {"FLAC claiming more than the answer holds",
         [](const std::string& p) { writeFlacClaiming(p, 800, 8000, (1ull << 36) - 1); }, 2147483647, false},
        {"FLAC of unknown length", [](const std::string& p) { writeFlacClaiming(p, 4800, 48000, 0); }, -1,
         false},
        {"a rate that no audio file uses",
         [](const std::string& p) {
             writeBytes(p, waveBytes({"", 1, 1, 1, 16, 0xFFFFFFFF, false}, 100));
         },
         -1, false},
        {"empty WAV", [](const std::string& p) { writeFloatWav(p, {}, 2); }, -1, false},
        {"not audio", [](const std::string& p) { writeBytes(p, std::vector<unsigned char>(4000, 0x5A)); }, -1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_folder.file("told.bin");
        c.write(path);
        EXPECT_EQ(vn_file_ms(path.c_str()), c.ms);
        // Checked before the load below, so a slot in use here could only have been taken by
        // asking for the length.
        for (const ClipSlot& slot : engineState().clips) {
            ASSERT_FALSE(slot.inUse);
        }
        if (c.decodesToIt) {
            ASSERT_EQ(vn_load("told", path.c_str()), 0);
            EXPECT_EQ(vn_duration_ms("told"), c.ms);
            vn_unload("told");
        }
    }
    EXPECT_EQ(vn_file_ms(m_folder.file("missing.wav").c_str()), -1);
    EXPECT_EQ(vn_file_ms(nullptr), -1);
    vn_shutdown();
    EXPECT_EQ(vn_file_ms(m_folder.file("told.bin").c_str()), -1) << "not initialised";
}

// A NaN or an infinity in a float file becomes silence where it is, and only there: the clip is what the
// same file with zeros in those places gives, resampled or not.
TEST_F(Clips, NonFiniteSamplesBecomeSilenceWhereTheyAre) {
    // NaN with either sign bit and both infinities, so a check for one bit pattern or one sign is
    // not enough.
    const float bad[] = {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY};
    for (const WaveLayout& layout : kLayouts) {
        // Integer samples have no pattern for NaN or infinity, so only the float layouts take
        // part.
        if (layout.tag != 3) {
            continue;
        }
        SCOPED_TRACE(layout.name);
        std::vector<unsigned char> bytes = waveBytes(layout, kLayoutFrames);
        std::vector<unsigned char> zeroed = bytes;
        const std::size_t samples = kLayoutFrames * layout.channels;
        // The samples are the last thing in the file, so counting back from the end finds them
        // whatever the length of the header.
        const std::size_t data = bytes.size() - 4 * samples;
        // The first two samples, two in the middle and the very last one, to reach the ends of the
        // file as well as its inside.
        const std::size_t at[] = {0, 1, samples / 3, samples / 3 + 7, samples - 1};
        for (std::size_t i = 0; i < std::size(at); ++i) {
            std::memcpy(bytes.data() + data + 4 * at[i], &bad[i % std::size(bad)], 4);
            std::memset(zeroed.data() + data + 4 * at[i], 0, 4);
        }
        writeBytes(m_folder.file("bad.wav"), bytes);
        writeBytes(m_folder.file("zeroed.wav"), zeroed);

        // The zeros stand in the file before any resampling. A clip cleaned only after resampling
        // would differ here, because the resampler would already have carried a NaN into
        // neighbouring frames.
        std::vector<float> expected = decodedAlone(m_folder.file("zeroed.wav"));
        ASSERT_EQ(vn_load("bad", m_folder.file("bad.wav").c_str()), 0);
        const ClipSlot& loaded = clip("bad");
        ASSERT_EQ(loaded.frames * 2, expected.size());
        EXPECT_EQ(std::memcmp(loaded.samples, expected.data(), expected.size() * sizeof(float)), 0);
        std::vector<float> peaks(2 * 64);
        ASSERT_EQ(vn_peaks("bad", peaks.data(), 64), 0);
        EXPECT_EQ(peaks, scannedPeaks(expected, 64));
        vn_unload("bad");
    }
}

// A header may claim any rate; one that no audio file uses fails the load instead of being resampled into
// a clip many times the file's length.
TEST_F(Clips, SampleRatesThatNoAudioFileUsesFailTheLoad) {
    struct Case {
        std::uint32_t rate;
        bool loads;
    };
    // Both limits are inclusive: 8000 and 384000 load, one step outside either fails. At a rate of
    // 1, the 100 frames written here would become 4,800,000 at 48000 Hz.
    const Case cases[] = {{1, false}, {7999, false}, {8000, true}, {384000, true}, {384001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        for (std::uint32_t channels : {2u, 1u}) {
            writeBytes(m_folder.file("rate.wav"),
                       waveBytes({"", 1, channels, c.rate, 16, 0xFFFFFFFF, false}, 100));
            const int32_t loaded = vn_load("rate", m_folder.file("rate.wav").c_str());
            if (c.loads) {
                EXPECT_EQ(loaded, 0) << channels;
            } else {
                EXPECT_LT(loaded, 0) << channels;
            }
            vn_unload("rate");
        }
    }
}

// Found by fuzzing: a WAV file whose decoder opens but whose conversion to the clips' form cannot be set up
// (more channels than miniaudio takes) had miniaudio free the decoder twice, the second time at an address
// inside it.
TEST_F(Clips, FilesWhoseConversionCannotBeSetUpAreRefused) {
    const std::vector<unsigned char> found = {
        0x52, 0x49, 0x46, 0x46, 0x24, 0x01, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74, 0x20, 0x10,
        0x00, 0x00, 0x00, 0x00, 0x44, 0x00, 0x01, 0x01, 0xAC, 0x00, 0x00, 0x88, 0x58, 0x01, 0x00, 0x02, 0x00,
        0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xB6, 0x0C, 0xEC, 0x18, 0x23,
        0x24, 0xE9, 0x2D, 0xDA, 0x35, 0xA6, 0x3B, 0x11, 0x3F, 0xF9, 0x3F, 0x53, 0x3E, 0xF2, 0x3D, 0xE8, 0x3F,
        0x51, 0x3F, 0x34, 0x3C, 0xB1, 0x36, 0x00, 0x2F, 0x6F, 0x25, 0x60, 0x1A, 0x43, 0x0E, 0x95, 0x01, 0xD8,
        0xF4, 0x8C, 0xE8, 0x2F, 0xDD, 0xE1, 0x2A, 0xB2, 0x30, 0xCE, 0x33, 0xC7, 0x79, 0xC2, 0x33, 0x10};
    writeBytes(m_folder.file("found.wav"), found);
    EXPECT_EQ(vn_file_ms(m_folder.file("found.wav").c_str()), -1);
    EXPECT_LT(vn_load("found", m_folder.file("found.wav").c_str()), 0);
    // The smallest count here is already refused, and the larger ones show that the refusal holds
    // beyond it.
    for (std::uint32_t channels : {255u, 256u, 1000u}) {
        SCOPED_TRACE(channels);
        writeBytes(m_folder.file("wide.wav"), waveBytes({"", 1, channels, 44100, 16, 0xFFFFFFFF, false}, 4));
        EXPECT_EQ(vn_file_ms(m_folder.file("wide.wav").c_str()), -1);
        EXPECT_LT(vn_load("wide", m_folder.file("wide.wav").c_str()), 0);
    }
    // A refused load must leave no clip behind under its name.
    EXPECT_EQ(vn_duration_ms("found"), -1);
    EXPECT_EQ(vn_duration_ms("wide"), -1);
}

// An MS ADPCM block: its header's predictor and first step, and the 4-bit codes of each channel.
struct AdpcmBlock {
    unsigned char predictor;
    // Signed, as the block header stores it, so 32767 is the largest first step.
    std::int16_t step;
    // One code per entry, in the low 4 bits. Mono packs them in pairs, so the number of entries
    // must be even.
    std::vector<unsigned char> codes;
};

// A WAV file of MS ADPCM blocks at 48000 Hz, every channel given the same block; each block as long as the
// first.
std::vector<unsigned char> adpcmBytes(std::uint32_t channels, const std::vector<AdpcmBlock>& blocks) {
    std::vector<unsigned char> data;
    std::size_t blockAlign = 0;
    for (const AdpcmBlock& block : blocks) {
        const std::size_t start = data.size();
        // The block header goes field by field, not channel by channel: all predictors, all steps,
        // then two starting samples for each channel. That makes 7 bytes per channel.
        data.insert(data.end(), channels, block.predictor);
        for (std::uint32_t c = 0; c < channels; ++c) {
            put(data, static_cast<std::uint16_t>(block.step), 2);
        }
        for (std::uint32_t i = 0; i < 2 * channels; ++i) {
            put(data, 100, 2);
        }
        // Mono packs two codes of its channel in a byte, stereo one code of each channel.
        for (std::size_t i = 0; i < block.codes.size(); i += channels == 1 ? 2 : 1) {
            const unsigned char second = channels == 1 ? block.codes[i + 1] : block.codes[i];
            // The earlier code, or the left channel, takes the high half: codes 8 and 0 in mono
            // give 0x80, a single 8 in stereo gives 0x88.
            data.push_back(static_cast<unsigned char>(block.codes[i] << 4 | second));
        }
        // Only the first block sets the length that the header states. With 64 codes it is 7 + 32
        // = 39 bytes in mono and 14 + 64 = 78 in stereo.
        blockAlign = blockAlign == 0 ? data.size() - start : blockAlign;
    }
    std::vector<unsigned char> out;
    putText(out, "RIFF");
    // "WAVE", then the header and content of the "fmt " chunk, then the header of the data chunk
    // and the data.
    put(out, 4 + 8 + 16 + 8 + data.size(), 4);
    putText(out, "WAVEfmt ");
    put(out, 16, 4);
    put(out, 2, 2);
    put(out, channels, 2);
    put(out, 48000, 4);
    // 48000 codes of half a byte each second, for each channel; the block headers are not counted.
    put(out, 24000 * channels, 4);
    put(out, blockAlign, 2);
    put(out, 4, 2);
    putText(out, "data");
    put(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Found by fuzzing: miniaudio's reader of MS ADPCM indexed its coefficient tables with a block's predictor
// beyond them, and a run of the largest codes overflowed its step size. Such files are refused; what
// encoders write loads as the decoder gives it.
TEST_F(Clips, MsAdpcmBlocksThatTheReaderWouldDecodeOutOfBoundsAreRefused) {
    // 64 codes per block. Code 8 triples the step: from the largest first step, the sixth in a row overflows.
    auto blockCodes = [](std::size_t eights, unsigned char rest) {
        std::vector<unsigned char> codes(64, rest);
        std::fill_n(codes.begin(), eights, 8);
        return codes;
    };
    const std::vector<unsigned char> quiet = blockCodes(0, 1);
    struct Case {
        const char* name;
        std::vector<AdpcmBlock> blocks;
        bool loads;
    };
    // Predictors 0 to 6 are the valid ones, so 7 is the first beyond the table. The refused rows
    // open with a good block and have the bad one second, so checking only the first block would
    // let them through.
    const Case cases[] = {
        {"every predictor", {{0, 16, quiet}, {3, 500, quiet}, {6, 32767, quiet}}, true},
        {"large codes that the step comes down from",
         {{1, 32767, blockCodes(5, 0)}, {1, 32767, blockCodes(5, 0)}},
         true},
        {"a predictor beyond the table", {{0, 16, quiet}, {7, 16, quiet}}, false},
        {"the largest predictor byte", {{0, 16, quiet}, {255, 16, quiet}}, false},
        {"a step that overflows", {{0, 16, quiet}, {1, 32767, blockCodes(6, 0)}}, false},
    };
    for (const Case& c : cases) {
        for (std::uint32_t channels : {1u, 2u}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << channels << " channel(s)");
            const std::string path = m_folder.file("adpcm.wav");
            writeBytes(path, adpcmBytes(channels, c.blocks));
            if (!c.loads) {
                // Exactly -1 is the library's own refusal; a file that the decoder cannot open
                // gives a code below -1 instead.
                EXPECT_EQ(vn_load("adpcm", path.c_str()), -1);
                EXPECT_EQ(vn_duration_ms("adpcm"), -1);
                continue;
            }
            const std::vector<float> expected = decodedAlone(path);
            ASSERT_FALSE(expected.empty());
            ASSERT_EQ(vn_load("adpcm", path.c_str()), 0);
            ASSERT_EQ(clip("adpcm").frames * 2, expected.size());
            EXPECT_EQ(std::memcmp(clip("adpcm").samples, expected.data(), expected.size() * sizeof(float)),
                      0);
            vn_unload("adpcm");
        }
    }
}

// The second load names a file that does not exist and still succeeds, which shows that a known
// name is answered before the path is opened. The clip keeps its 48 frames.
TEST_F(Clips, LoadingAKnownNameReadsNothing) {
    writeFloatWav(m_folder.file("a.wav"), std::vector<float>(96, 0.1f), 2);
    ASSERT_EQ(vn_load("a", m_folder.file("a.wav").c_str()), 0);
    EXPECT_EQ(vn_load("a", m_folder.file("missing.wav").c_str()), 0);
    EXPECT_EQ(clip("a").frames, 48u);
}

// Separates two kinds of failure: below -1 the decoder's code is passed on, while -1 covers a file
// without frames, a name of 96 characters, null arguments and an uninitialised library.
TEST_F(Clips, ReportsWhyALoadFailed) {
    EXPECT_LT(vn_load("missing", m_folder.file("missing.wav").c_str()), -1) << "the decoder's own code";
    writeBytes(m_folder.file("junk.bin"), std::vector<unsigned char>(4000, 0x5A));
    EXPECT_LT(vn_load("junk", m_folder.file("junk.bin").c_str()), -1);
    writeFloatWav(m_folder.file("empty.wav"), {}, 2);
    EXPECT_EQ(vn_load("empty", m_folder.file("empty.wav").c_str()), -1);
    EXPECT_EQ(vn_load(std::string(96, 'n').c_str(), m_folder.file("empty.wav").c_str()), -1);
    EXPECT_EQ(vn_load(nullptr, "x"), -1);
    EXPECT_EQ(vn_load("x", nullptr), -1);
    // None of the failures above may leave a slot marked as used.
    for (const ClipSlot& slot : engineState().clips) {
        EXPECT_FALSE(slot.inUse);
    }
    vn_shutdown();
    EXPECT_EQ(vn_load("later", m_folder.file("empty.wav").c_str()), -1) << "not initialised";
}

// Files are decoded on workers while the control thread goes on with the tables; publishing is the only
// step on the control thread, and gives the clip that a load gives.
TEST_F(Clips, DecodedOnWorkersAndPublishedIsTheClipALoadGives) {
    std::vector<std::int16_t> flac;
    for (int i = 0; i < 48000; ++i) {
        flac.push_back(static_cast<std::int16_t>(i % 3000));
        flac.push_back(static_cast<std::int16_t>(-(i % 2000)));
    }
    writeFlac(m_folder.file("song.flac"), flac, 44100);
    writeFloatWav(m_folder.file("take.wav"), std::vector<float>(96'000, 0.25f), 2);
    const std::string files[] = {m_folder.file("song.flac"), m_folder.file("take.wav")};

    // Each worker writes only its own element of the two arrays, and they are read after the
    // joins, so no lock is needed.
    vn_decoded* decoded[4] = {};
    int32_t results[4] = {};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        // `i` is captured by value because the loop goes on changing it. Four workers share two
        // files, so each file is decoded twice at the same time.
        workers.emplace_back([&, i] { results[i] = vn_decode(files[i % 2].c_str(), &decoded[i]); });
    }
    // Runs while the workers may still be decoding, so loads on this thread overlap with their
    // work.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(vn_load(("loaded-" + std::to_string(i)).c_str(), files[i % 2].c_str()), 0);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(results[i], 0);
        const std::string name = "published-" + std::to_string(i);
        // From here the decoding belongs to the library, so the test does not free it.
        ASSERT_EQ(vn_publish(name.c_str(), decoded[i]), 0);
        const ClipSlot& loaded = clip(("loaded-" + std::to_string(i)).c_str());
        const ClipSlot& published = clip(name.c_str());
        ASSERT_EQ(published.frames, loaded.frames);
        EXPECT_EQ(std::memcmp(published.samples, loaded.samples, loaded.frames * 2 * sizeof(float)), 0);
        EXPECT_EQ(vn_duration_ms(name.c_str()), vn_duration_ms(("loaded-" + std::to_string(i)).c_str()));
    }
}

// Whatever publishing answers, the decoding is the library's: kept, or freed (the leak check sees it).
TEST_F(Clips, APublishedDecodingIsKeptOrFreed) {
    writeFloatWav(m_folder.file("a.wav"), std::vector<float>(96, 0.1f), 2);
    writeFloatWav(m_folder.file("b.wav"), std::vector<float>(960, 0.1f), 2);
    // Gives a fresh decoding for each call, since vn_publish takes its argument over even when it
    // fails and the same pointer could not be passed twice.
    const auto decodedOf = [&](const char* file) {
        vn_decoded* decoded = nullptr;
        EXPECT_EQ(vn_decode(m_folder.file(file).c_str(), &decoded), 0);
        return decoded;
    };
    ASSERT_EQ(vn_publish("a", decodedOf("a.wav")), 0);
    // Publishing under a taken name reports success but keeps the first clip: 48 frames, not the
    // 480 of b.wav.
    EXPECT_EQ(vn_publish("a", decodedOf("b.wav")), 0) << "a clip of that name stays";
    EXPECT_EQ(clip("a").frames, 48u);
    EXPECT_EQ(vn_publish(nullptr, decodedOf("b.wav")), -1);
    EXPECT_EQ(vn_publish(std::string(96, 'n').c_str(), decodedOf("b.wav")), -1);
    EXPECT_EQ(vn_publish("none", nullptr), -1);
    vn_decoded_free(decodedOf("b.wav"));
    vn_decoded_free(nullptr);

    // Starts as a pointer that is not null and points to no decoding, so the check below shows
    // that a failed vn_decode sets it to null itself.
    vn_decoded* decoded = reinterpret_cast<vn_decoded*>(&decoded);
    EXPECT_LT(vn_decode(m_folder.file("missing.wav").c_str(), &decoded), -1) << "the decoder's own code";
    EXPECT_EQ(decoded, nullptr);
    EXPECT_EQ(vn_decode(nullptr, &decoded), -1);
    EXPECT_EQ(vn_decode("x", nullptr), -1);

    vn_shutdown();
    vn_decoded* early = decodedOf("a.wav");
    ASSERT_NE(early, nullptr) << "decoding needs no initialised library";
    // Also takes the decoding over although it fails, so `early` must not be freed here.
    EXPECT_EQ(vn_publish("late", early), -1) << "publishing does";
}

// Fills every slot, expects the next name to be refused, then frees one slot and expects the same
// load to succeed.
TEST_F(Clips, TwoHundredFiftySeventhClipFails) {
    writeFloatWav(m_folder.file("a.wav"), std::vector<float>(2, 0.1f), 2);
    for (int i = 0; i < kClipSlots; ++i) {
        ASSERT_EQ(vn_load(("clip-" + std::to_string(i)).c_str(), m_folder.file("a.wav").c_str()), 0) << i;
    }
    EXPECT_EQ(vn_load("clip-256", m_folder.file("a.wav").c_str()), -1);
    vn_unload("clip-7");
    EXPECT_EQ(vn_load("clip-256", m_folder.file("a.wav").c_str()), 0);
}

TEST_F(Clips, CraftedLengthDoesNotSizeTheBuffer) {
    // WAV files of 1000 frames whose header claims four gigabytes of data: one read directly, one (mono)
    // through the decoder.
    for (ma_uint32 channels : {2u, 1u}) {
        SCOPED_TRACE(channels);
        writeFloatWav(m_folder.file("crafted.wav"), std::vector<float>(1000 * channels, 0.2f), channels);
        std::vector<unsigned char> bytes = readBytes(m_folder.file("crafted.wav"));
        // The offsets of the RIFF size and of the data size in a plain 44-byte header;
        // writeFloatWav must keep writing that form. Both fields become 0xFFFFFFF0, least
        // significant byte first.
        for (int i : {4, 40}) {
            bytes[static_cast<std::size_t>(i)] = 0xF0;
            bytes[static_cast<std::size_t>(i) + 1] = 0xFF;
            bytes[static_cast<std::size_t>(i) + 2] = 0xFF;
            bytes[static_cast<std::size_t>(i) + 3] = 0xFF;
        }
        writeBytes(m_folder.file("crafted.wav"), bytes);
#if !defined(_WIN32) && !VENSARA_SANITIZED
        // No allocation of more than a few hundred megabytes may succeed while it loads.
        rlimit saved{};
        getrlimit(RLIMIT_AS, &saved);
        rlimit tight = saved;
        // Lowers only the soft limit, which a process may raise again up to its hard limit. 3 GiB
        // is less than the four gigabytes claimed, so a buffer of the claimed size could not be
        // had.
        tight.rlim_cur = 3ull << 30;
        ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
#endif
        int32_t loaded = vn_load("crafted", m_folder.file("crafted.wav").c_str());
#if !defined(_WIN32) && !VENSARA_SANITIZED
        // Restored before the assertion on the result, because a fatal failure leaves the function
        // and would keep the limit for the tests that follow.
        setrlimit(RLIMIT_AS, &saved);
#endif
        ASSERT_EQ(loaded, 0);
        EXPECT_EQ(clip("crafted").frames, 1000u);
        vn_unload("crafted");
    }
}

// 47999 frames are 999.98 ms and round up to 1000; a single frame is 0.02 ms and rounds down to 0,
// which differs from the -1 of an unknown clip.
TEST_F(Clips, DurationRoundsToTheMillisecond) {
    writeFloatWav(m_folder.file("long.wav"), std::vector<float>(2 * 47999, 0.1f), 2);
    writeFloatWav(m_folder.file("one.wav"), std::vector<float>(2, 0.1f), 2);
    ASSERT_EQ(vn_load("long", m_folder.file("long.wav").c_str()), 0);
    ASSERT_EQ(vn_load("one", m_folder.file("one.wav").c_str()), 0);
    EXPECT_EQ(vn_duration_ms("long"), 1000);
    EXPECT_EQ(vn_duration_ms("one"), 0);
    EXPECT_EQ(vn_duration_ms("none"), -1);
}

TEST_F(Clips, PeaksCoverEveryFrameInEqualBuckets) {
    writeFloatWav(m_folder.file("two.wav"), {0.5f, -0.25f, -0.75f, 0.125f}, 2);
    ASSERT_EQ(vn_load("two", m_folder.file("two.wav").c_str()), 0);
    // Filled with a value that no bucket can give, so an entry left unwritten shows.
    std::vector<float> peaks(8, 9.0f);
    ASSERT_EQ(vn_peaks("two", peaks.data(), 4), 0);
    // With more buckets than frames each frame is repeated. Every pair is the range over both
    // channels: frame 0 holds 0.5 and -0.25, giving (-0.25, 0.5).
    EXPECT_EQ(peaks, (std::vector<float>{-0.25f, 0.5f, -0.25f, 0.5f, -0.75f, 0.125f, -0.75f, 0.125f}));

    writeFloatWav(m_folder.file("up.wav"), std::vector<float>(2 * 1000, 0.3f), 2);
    ASSERT_EQ(vn_load("up", m_folder.file("up.wav").c_str()), 0);
    std::vector<float> up(2 * 7);
    ASSERT_EQ(vn_peaks("up", up.data(), 7), 0);
    // All samples are 0.3, yet the low bound is 0, because the range of a bucket includes silence.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(up[2 * i], 0.0f);
        EXPECT_EQ(up[2 * i + 1], 0.3f);
    }
    EXPECT_EQ(vn_peaks("up", nullptr, 4), -1);
    EXPECT_EQ(vn_peaks("up", up.data(), 0), -1);
    EXPECT_EQ(vn_peaks("none", up.data(), 4), -1);
}

TEST_F(Clips, PeaksMatchAPlainScanWhateverTheBucketBoundaries) {
    // Whole summary blocks and the frames around them must give what one scan of every frame gives: a
    // clip that ends inside a block, with its extremes on the frames either side of block boundaries.
    const ma_uint64 frames = kPeakBlockFrames * 50 + 37;
    std::vector<float> samples(2 * frames);
    std::uint32_t seed = 12345;
    for (float& sample : samples) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the seed fit a float exactly, and the result lies from -0.5 up to
        // just below 0.5. The values of 0.8 and 0.9 set below are thus the extremes wherever they
        // fall.
        sample = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
    // The last frame of the first block, the first of the second and of the eighth, and the last
    // frame of the clip. One frame counted in the wrong bucket or left out changes a bound.
    for (ma_uint64 frame : {kPeakBlockFrames - 1, kPeakBlockFrames, 7 * kPeakBlockFrames, frames - 1}) {
        samples[2 * frame] = frame % 2 == 0 ? 0.9f : -0.9f;
        samples[2 * frame + 1] = frame % 2 == 0 ? -0.8f : 0.8f;
    }
    writeFloatWav(m_folder.file("noise.wav"), samples, 2);
    ASSERT_EQ(vn_load("noise", m_folder.file("noise.wav").c_str()), 0);
    ASSERT_EQ(clip("noise").frames, frames);

    // From one bucket over everything, through buckets slightly longer than a block (49 and 50),
    // to one frame per bucket and finally more buckets than frames.
    for (ma_uint64 count : {ma_uint64{1}, ma_uint64{3}, ma_uint64{49}, ma_uint64{50}, ma_uint64{1000}, frames,
                            2 * frames + 1}) {
        std::vector<float> peaks(2 * count);
        ASSERT_EQ(vn_peaks("noise", peaks.data(), static_cast<int32_t>(count)), 0);
        EXPECT_EQ(peaks, scannedPeaks(samples, count)) << count << " buckets";
    }
}

TEST_F(Clips, PeaksIgnoreNaNAndGivePositiveZeroBounds) {
    // Negative zeros throughout, NaN in every lane position of the summary blocks and around them, and
    // two real samples in the second block.
    const ma_uint64 frames = kPeakBlockFrames * 3 + 10;
    std::vector<float> samples(2 * frames, -0.0f);
    // A step of 3 shares no factor with a lane count that is a power of two, so the NaNs move
    // through all lanes.
    for (std::size_t i = 0; i < samples.size(); i += 3) {
        samples[i] = std::nanf("");
    }
    // Set after the NaNs, so that these two samples are real numbers whatever their index.
    samples[2 * (kPeakBlockFrames + 6)] = 0.5f;
    samples[2 * (kPeakBlockFrames + 7) + 1] = -0.25f;
    writeFloatWav(m_folder.file("odd.wav"), samples, 2);
    ASSERT_EQ(vn_load("odd", m_folder.file("odd.wav").c_str()), 0);

    for (ma_uint64 count : {ma_uint64{1}, ma_uint64{2}, ma_uint64{5}, frames}) {
        std::vector<float> peaks(2 * count);
        ASSERT_EQ(vn_peaks("odd", peaks.data(), static_cast<int32_t>(count)), 0);
        const std::vector<float> expected = scannedPeaks(samples, count);
        for (ma_uint64 i = 0; i < 2 * count; ++i) {
            // Bit for bit, so that a -0 bound or a NaN shows.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(peaks[i]), std::bit_cast<std::uint32_t>(expected[i]))
                << count << " buckets, bucket " << i / 2;
        }
    }
}

// 4800 floats are 2400 stereo frames, hence 50 ms. The clip survives vn_restart, while after
// vn_shutdown its name is unknown.
TEST_F(Clips, RestartKeepsClipsAndShutdownFreesThem) {
    writeFloatWav(m_folder.file("a.wav"), std::vector<float>(4800, 0.1f), 2);
    ASSERT_EQ(vn_load("a", m_folder.file("a.wav").c_str()), 0);
    ASSERT_EQ(vn_restart(), 0);
    EXPECT_EQ(vn_duration_ms("a"), 50);
    vn_shutdown();
    EXPECT_EQ(vn_duration_ms("a"), -1);
}

// Both ways of opening a file, asking its length and loading it, must accept the same path. 96
// floats are 48 frames, or 1 ms.
TEST_F(Clips, NonAsciiPathsLoad) {
    writeFloatWav(m_folder.file("Grüße – 曲.wav"), std::vector<float>(96, 0.1f), 2);
    EXPECT_EQ(vn_file_ms(m_folder.file("Grüße – 曲.wav").c_str()), 1);
    EXPECT_EQ(vn_load("unicode", m_folder.file("Grüße – 曲.wav").c_str()), 0);
}

} // namespace
