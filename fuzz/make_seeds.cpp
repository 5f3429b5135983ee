// Writes the binary seeds of the fuzz targets with the code itself: song packages, library files of the
// first and the current schema, and WAV files of every sample format the engine reads itself and one that
// the decoder takes. Usage: fuzz_seeds <corpus folder>; each target's seeds go to its own folder in it.

#include "audio_store.h"
#include "json_text.h"
#include "library_store.h"
#include "song_package.h"
#include "sqlite_api.h"
#include "sqlite_connection.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vensara;
namespace fs = std::filesystem;

// A song of each kind of cue, as a package holds it.
constexpr std::string_view kSong = R"({"name":"Seed","duration":8000,"chosenDuration":8000,"bpm":96,
"metronome":true,"beatsPerBar":3,"beatUnit":4,"metronomeVolume":0.5,"position":500,"cues":[
{"id":"c1","name":"On","timeMs":0,"kind":"noteOn","channel":2,"number":64,"value":90,
 "messages":[{"kind":"controlChange","channel":1,"number":7,"value":100}]},
{"id":"c2","name":"Tempo","timeMs":1000,"kind":"tempo","channel":1,"number":60,"value":100,"tempo":140},
{"id":"c3","name":"Count","timeMs":1500,"kind":"countIn","channel":1,"number":60,"value":100,"count":"twoThenFour","beats":8},
{"id":"c4","name":"Verse","timeMs":2000,"kind":"section","channel":1,"number":60,"value":100,"durationMs":2000},
{"id":"c5","name":"Clip","timeMs":2500,"kind":"audio","channel":1,"number":60,"value":100,"audioId":"a1",
 "audioDurationMs":1000,"durationMs":800,"offsetMs":100,"laneId":"audio-2"}]})";

// Throws instead of returning a status, so that a failed write ends the seeding and main returns
// 1.
void writeBytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// Appends the lowest `bytes` bytes of the value, least significant first, as WAV fields need them:
// 48000 (0xBB80) in 4 bytes becomes 80 BB 00 00. Higher bits are dropped, which is what lets
// negative samples pass through the unsigned type. `bytes` may be at most 8, as a longer shift is
// undefined.
void put(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// A WAV file of a short sine in `bits`-bit integers (format 1) or 32-bit floats (format 3).
std::vector<unsigned char> wav(int format, int bits, int channels, int rate, int frames) {
    // Bytes of one frame over all channels: 2 channels of 24 bits give 6.
    const int blockAlign = channels * bits / 8;
    std::vector<unsigned char> data;
    for (int frame = 0; frame < frames; ++frame) {
        const double sample = 0.5 * std::sin(frame * 0.2);
        for (int channel = 0; channel < channels; ++channel) {
            if (format == 3) {
                const float value = static_cast<float>(sample);
                // The float's bit pattern is copied, not its value converted, since format 3
                // stores the pattern itself.
                std::uint32_t word = 0;
                std::memcpy(&word, &value, sizeof word);
                put(data, word, 4);
            } else {
                // Full scale is 2^(bits-1), and the sine's half amplitude keeps every sample
                // within range. At 16 bits, frame 1 gives 0.0993 * 32768, cut to 3254 and stored
                // as B6 0C.
                const auto value = static_cast<std::int64_t>(sample * std::ldexp(1.0, bits - 1));
                put(data, static_cast<std::uint64_t>(value), bits / 8);
            }
        }
    }
    std::vector<unsigned char> out{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36. For int16.wav the samples take 96 * 4 = 384
    // bytes, so the field holds 420 and the file has 428 bytes.
    put(out, 36 + data.size(), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(out, 16, 4);
    put(out, static_cast<std::uint64_t>(format), 2);
    put(out, static_cast<std::uint64_t>(channels), 2);
    put(out, static_cast<std::uint64_t>(rate), 4);
    // Bytes per second, as 48000 * 4 = 192000 for 16-bit stereo.
    put(out, static_cast<std::uint64_t>(rate * blockAlign), 4);
    put(out, static_cast<std::uint64_t>(blockAlign), 2);
    put(out, static_cast<std::uint64_t>(bits), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Reads the cues first, because Song::fromJson takes them as a separate list. The song gets a new
// id and belongs to the setlist whose id is passed in, which must exist once the song is added to
// a store.
Song seedSong(std::string setlistId) {
    const Json map = json::parse(kSong, "The seed song");
    std::vector<Cue> cues;
    for (const Json& cue : map["cues"]) {
        cues.push_back(Cue::fromJson(cue));
    }
    return Song::fromJson(map, CueList(std::move(cues)), newId(), std::move(setlistId));
}

// Rewrites the file with small pages, so that a library of a few tables is a seed of a few KB.
void compact(const fs::path& file) {
    // The order matters: SQLite applies a new page size to an existing database only in VACUUM,
    // and not while the journal is in WAL mode. Rollback mode also leaves all contents in the one
    // file, so that copying it alone is enough.
    SqliteConnection db = SqliteConnection::open(SqliteApi::load(), file);
    db.execute("PRAGMA journal_mode=DELETE");
    db.execute("PRAGMA page_size=512");
    db.execute("VACUUM");
}

// Builds the databases and the audio store in `work` and puts only finished seeds into `corpus`.
// The three folder names must match the fuzz targets that read them.
void writeSeeds(const fs::path& corpus, const fs::path& work) {
    const fs::path wavs = corpus / "fuzz_wav_reading";
    const fs::path packages = corpus / "fuzz_song_package";
    const fs::path libraries = corpus / "fuzz_library_database";
    for (const fs::path& folder : {wavs, packages, libraries}) {
        fs::create_directories(folder);
    }
    writeBytes(wavs / "int16.wav", wav(1, 16, 2, 48000, 96));
    writeBytes(wavs / "int24.wav", wav(1, 24, 2, 48000, 96));
    writeBytes(wavs / "int32.wav", wav(1, 32, 2, 48000, 64));
    writeBytes(wavs / "float32.wav", wav(3, 32, 2, 48000, 64));
    writeBytes(wavs / "mono_44100.wav", wav(1, 16, 1, 44100, 128));

    // A library with the seed song and a setting, packed with its audio file and without it.
    const fs::path support = work / "support";
    fs::create_directories(support);
    const fs::path library = support / "library.sqlite3";
    {
        LibraryStore store = LibraryStore::openFile(library);
        // The song as the store returns it is the one packed below, so that its ids are those of
        // the library.
        const Song song = store.addSong(seedSong(store.createSetlist("Seeds")));
        store.setSetting("jump_target", "markers");
        const AudioStore audio(support);
        // The name must be the "audioId" of cue c5, or packing would not find the clip. 480 frames
        // at 48000 Hz last 10 ms.
        writeBytes(audio.file("a1"), wav(1, 16, 2, 48000, 480));
        packSong(song, audio, packages / "with_audio.lunt");
        // Removing the clip between the two calls makes the second package describe the same song
        // without its audio.
        audio.remove("a1");
        packSong(song, audio, packages / "without_audio.lunt");
    }
    // The block above has closed the store by now, so no other connection holds the file while its
    // journal mode changes and it is rebuilt.
    compact(library);
    // Overwriting lets the seeds be written again into an existing corpus; without it the copy
    // would throw on the second run.
    fs::copy_file(library, libraries / "version5.sqlite3", fs::copy_options::overwrite_existing);

    // The first schema, as the earliest versions left it, with a song whose lengths the upgrade rewrites.
    const fs::path first = work / "version1.sqlite3";
    {
        // Written with plain statements, because opening the file through LibraryStore would
        // upgrade it. The work folder is new, so none of the tables exists yet.
        SqliteConnection db = SqliteConnection::open(SqliteApi::load(), first);
        // The page size has to be set before the first table is created, and each row follows the
        // one it refers to: setlist, song, cue. The cue at 4000 and the position 9000 both lie
        // past the song's duration of 1000, which gives the upgrade something to correct.
        for (const char* statement : {
                 "PRAGMA page_size=512",
                 "CREATE TABLE setlists (id TEXT PRIMARY KEY, name TEXT NOT NULL, ordinal INTEGER NOT NULL)",
                 "CREATE TABLE songs (id TEXT PRIMARY KEY, setlist_id TEXT NOT NULL REFERENCES setlists(id) "
                 "ON "
                 "DELETE CASCADE, name TEXT NOT NULL, ordinal INTEGER NOT NULL, duration INTEGER NOT NULL, "
                 "bpm "
                 "INTEGER NOT NULL, metronome INTEGER NOT NULL, youtube_url TEXT NOT NULL, position INTEGER "
                 "NOT NULL)",
                 "CREATE TABLE cues (song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE, id TEXT "
                 "NOT "
                 "NULL, time_ms INTEGER NOT NULL, data TEXT NOT NULL, PRIMARY KEY(song_id,id))",
                 "CREATE INDEX songs_by_setlist ON songs(setlist_id,ordinal)",
                 "CREATE INDEX cues_by_song ON cues(song_id,time_ms)",
                 "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                 "INSERT INTO setlists VALUES ('s1','Old',0)",
                 "INSERT INTO songs VALUES ('g1','s1','Old song',0,1000,120,1,'',9000)",
                 "INSERT INTO cues VALUES ('g1','m1',4000,'{\"id\":\"m1\",\"name\":\"Start\",\"timeMs\":4000,"
                 "\"kind\":\"note\",\"channel\":1,\"number\":60,\"value\":100}')",
                 "INSERT INTO settings VALUES ('metronome_output','device-2')",
                 "PRAGMA user_version = 1",
             }) {
            db.execute(statement);
        }
    }
    fs::copy_file(first, libraries / "version1.sqlite3", fs::copy_options::overwrite_existing);
}

} // namespace

// Returns 0 when all seeds are written, 1 when something fails and 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "vensara-seeds-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("fuzz_seeds");
        return 1;
    }
    const fs::path work = pattern;
    // The data protection key of the library goes to the work folder, not to the user's own.
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    // Both variables must be set before writeSeeds opens the first library, or it could use the
    // user's own folders.
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    int status = 0;
    try {
        // Exceptions are caught here so that the work folder is still removed after a failure.
        writeSeeds(argv[1], work);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed leaves
    // the exit status as it is.
    fs::remove_all(work, ignored);
    return status;
}
