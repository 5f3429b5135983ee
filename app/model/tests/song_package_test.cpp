/*
 * Checks that a song and its audio survive being packed into one zip file and unpacked again, and
 * that a refused package leaves no trace. The fixture opens a real library in a test folder; tests
 * store a song there, pack it to a path, and unpack it into the same library, then compare
 * database, audio folder and remaining files. Packages in foreign or damaged forms come from
 * Python programs that share a prelude of helpers, are built once per suite and are then read by
 * parameterized tests. Some tests fork, so that a file size limit or a memory peak concerns the
 * child process alone.
 */
#include "external_tools.h"
#include "library_fixture.h"

#include "audio_store.h"
#include "errors.h"
#include "json.h"
#include "json_text.h"
#include "library_store.h"
#include "song_package.h"

#include <cstdio>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <regex>

// Most packages of these tests are made and read by Info-ZIP's tools and Python, and the limits on a packing
// process are POSIX ones: the Windows build, under Wine without those tools, runs the round trips alone.
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vensara {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;
using testing::ElementsAre;
using testing::HasSubstr;

#ifndef _WIN32
using test::quoted;
using test::runPython;
using test::runTool;

// Shared by the cases whose file cannot be read as a zip or holds no description; both get the
// same message.
constexpr const char* kNotAPackage = "That file is not a Lunt song package.";

// Helpers of the Python programs that make packages the way other tools do: a description of a song
// with one audio cue "c1" on the audio id "old", 16 KiB of audio for "audio/old.bin", and a zip writer
// that states whatever sizes and CRCs it is told.
constexpr const char* kPackagePrelude = R"(
import json, os, struct, sys, zipfile, zlib
out = sys.argv[1]
AUDIO = bytes(range(256)) * 64
def cue(id, audio="old", **extra):
    c = {"id": id, "name": "Cue " + id, "timeMs": 0, "kind": "audio", "channel": 1, "number": 60,
         "value": 100, "laneId": "audio-1", "durationMs": 1000, "offsetMs": 0, "audioId": audio,
         "audioDurationMs": 1000}
    c.update(extra)
    return c
def description(song=None, assets=None, **top):
    d = {"format": 1, "exportedAt": "2024-01-01T00:00:00.000Z",
         "assets": {"old": "audio/old.bin"} if assets is None else assets,
         "song": {"name": "Other tool", "bpm": 98, "cues": [cue("c1")]} if song is None else song}
    d.update(top)
    return json.dumps(d, indent=2)
def package(entries):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
def raw(entries):
    # entries: (name, stored bytes, method, crc, compressed size, stated size)
    local, central = b"", b""
    for name, data, method, crc, csize, usize in entries:
        n = name.encode()
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0x800, method, 0, 0x21, crc,
                               csize, usize, len(n), 0, 0, 0, 0, 0, len(local)) + n
        local += struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0x800, method, 0, 0x21, crc, csize, usize,
                             len(n), 0) + n + data
    eocd = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(local), 0)
    open(out, "wb").write(local + central + eocd)
def deflated(data):
    c = zlib.compressobj(1, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()
def described(text):
    t = text.encode()
    return (t, 0, zlib.crc32(t), len(t), len(t))
)";
#endif

Cue cueFrom(const std::string& text) {
    return Cue::fromJson(Json::parse(text));
}

// The texts go into the JSON unescaped, so ids must not contain quotes or backslashes. The name
// becomes "Take " and the id, which is how tests recognise a cue in the list of missing audio.
Cue audioCue(const std::string& id, const std::string& audioId, Ms time) {
    return cueFrom(R"({"id":")" + id + R"(","name":"Take )" + id + R"(","timeMs":)" + std::to_string(time) +
                   R"(,"kind":"audio","channel":1,"number":60,"value":100,"laneId":"audio-1",)"
                   R"("durationMs":1000,"offsetMs":0,"audioId":")" +
                   audioId + R"(","audioDurationMs":1000})");
}

#ifndef _WIN32
// Packs in a process that may write only files of up to 8 KiB, and ends it with 3 when packing fails.
[[noreturn]] void packUnderSmallFileLimit(const Song& song, const AudioStore& audio, const fs::path& target) {
    // Crossing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that packSong can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both 8192 bytes. An unprivileged process cannot raise the hard one
    // again, so this must run in a process of its own.
    const rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        packSong(song, audio, target);
    } catch (const StateError& error) {
        // The death test matches its expected text against what the child writes to stderr, so the
        // message has to go there.
        std::fprintf(stderr, "%s\n", error.message().c_str());
        std::exit(3);
    }
    std::exit(0);
}
#endif

// Gives each test a fresh folder, an open library in it and one setlist to import into. The store
// is optional because it can be opened only after the folder exists, and it has to be closed
// before the base class tears down.
class SongPackage : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        fs::create_directories(support());
        m_store.emplace(LibraryStore::openFile(support() / LibraryStore::kFileName));
        m_setlist = m_store->createSetlist("Imports");
    }
    void TearDown() override {
        m_store.reset();
        LibraryFolder::TearDown();
    }

    fs::path support() const { return folder() / "data/ov.vensara/Vensara"; }
    fs::path audioFolder() const { return support() / "audio"; }
    // Makes a new AudioStore on each call. Tests still see the same audio, because what they
    // compare are the files below support().
    AudioStore audio() const { return AudioStore(support()); }
    LibraryStore& store() { return *m_store; }
    const std::string& setlist() const { return m_setlist; }

#ifndef _WIN32
    // Makes a package with the Python program, which finds the prelude's helpers and writes to `out`.
    fs::path pythonPackage(const std::string& program) const {
        // The name is fixed, so a second call in the same test writes to the same path.
        const fs::path file = folder() / "made.vnt";
        // The path becomes sys.argv[1], which the prelude assigns to `out`. The prelude comes
        // first because the program uses its helpers.
        runPython(std::string(kPackagePrelude) + program, {file.string()});
        return file;
    }
#endif

    std::vector<std::pair<std::string, std::string>> audioFiles() const {
        return test::filesBelow(audioFolder());
    }
    // The test folder's files but the database's, which change with any use, and the audio store's.
    std::vector<std::pair<std::string, std::string>> otherFiles() const {
        auto files = test::filesBelow(folder());
        // Searching for the name anywhere in the path also drops files whose names extend it, such
        // as SQLite's journal files.
        std::erase_if(files, [](const auto& file) {
            return file.first.find("library.sqlite3") != std::string::npos ||
                   file.first.starts_with("data/ov.vensara/Vensara/audio/");
        });
        return files;
    }

    // A song with two audio files, one of them used twice, and a cue whose file is gone.
    Song storedSong() {
        // The two files differ in size and content, so a mix-up shows. The first cue uses clipB,
        // which keeps cue order apart from alphabetical order.
        writeBytes(audioFolder() / "clipB.bin", std::string(20000, 'b'));
        writeBytes(audioFolder() / "clipA.bin", std::string(30000, 'a'));
        Song song = store().createSong(setlist(), "Packed");
        song.bpm = 97;
        song.cues =
            CueList({audioCue("k1", "clipB", 0), audioCue("k2", "clipA", 100), audioCue("k3", "clipB", 200),
                     audioCue("k4", "gone", 300), audioCue("k5", "gone", 400),
                     cueFrom(R"({"id":"m1","name":"Kick","timeMs":500,"kind":"noteOn","channel":1,)"
                             R"("number":60,"value":100,"laneId":"events"})")});
        store().saveSong(song);
        // Read back from the library, so comparisons use the song as the database returns it and
        // not as it was built here.
        return store().song(song.id);
    }

private:
    std::optional<LibraryStore> m_store;
    std::string m_setlist;
};

#ifndef _WIN32
TEST_F(SongPackage, PacksEachAudioFileOnceInCueOrderThenTheDescription) {
    const Song song = storedSong();
    const fs::path target = folder() / "out.vnt";
    const PackedSong packed = packSong(song, audio(), target);
    // Files are counted once and missing audio per cue: k1 and k3 share clipB, which counts as
    // one, while k4 and k5 share "gone" and are both listed by name.
    EXPECT_EQ(packed.assets, 2);
    EXPECT_THAT(packed.missing, ElementsAre("Take k4", "Take k5"));

    const test::ToolRun check = runTool("unzip -t " + quoted(target.string()));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_THAT(check.output, HasSubstr("No errors detected"));
    const test::ToolRun listing = runTool("zipinfo " + quoted(target.string()));
    ASSERT_EQ(listing.status, 0) << listing.output;
    // Matches an entry line of zipinfo and captures permissions, compression method and name. The
    // "unx" column keeps the heading and the totals line from matching.
    const std::regex line(R"((\S+) +\S+ +unx +\d+ +\S+ +(\S+) .* (\S+)\n)");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(listing.output.begin(), listing.output.end(), line);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1], "-rw-r--r--") << (*it)[0];
        EXPECT_EQ((*it)[2], "defF") << (*it)[0]; // deflate, fastest level
        names.push_back((*it)[3]);
    }
    // The description comes last, after the audio in order of first use. Sorted names would put
    // clipA first.
    EXPECT_THAT(names, ElementsAre("audio/clipB.bin", "audio/clipA.bin", "song.json")) << listing.output;
    EXPECT_EQ(runTool("unzip -p " + quoted(target.string()) + " audio/clipA.bin").output,
              std::string(30000, 'a'));

    const std::string text = runTool("unzip -p " + quoted(target.string()) + " song.json").output;
    // Compared as text, because parsing would lose the indentation and the opening layout.
    EXPECT_TRUE(text.starts_with("{\n  \"format\": 1,\n  \"exportedAt\": \"")) << text;
    const Json description = Json::parse(text);
    std::vector<std::string> keys;
    // The keys are collected in the order the parsed object holds them, so this checks the order
    // in the file as well as the set of keys.
    for (const auto& [key, value] : description.items()) {
        keys.push_back(key);
    }
    EXPECT_THAT(keys, ElementsAre("format", "exportedAt", "assets", "song"));
    EXPECT_TRUE(std::regex_match(description["exportedAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z)")));
    // A dump compares order too: clipB stays ahead of clipA, as in the cues.
    EXPECT_EQ(description["assets"].dump(), R"({"clipB":"audio/clipB.bin","clipA":"audio/clipA.bin"})");
    EXPECT_EQ(description["song"], song.toJson());
    // The library id stays out of the package; an import gives the song a new one.
    EXPECT_FALSE(description["song"].contains("id"));
}

TEST_F(SongPackage, SongWithoutAudioPacksTheDescriptionAlone) {
    const Song song = store().createSong(setlist(), "Quiet");
    const fs::path target = folder() / "quiet.vnt";
    const PackedSong packed = packSong(song, audio(), target);
    EXPECT_EQ(packed.assets, 0);
    EXPECT_TRUE(packed.missing.empty());
    const Json description =
        Json::parse(runTool("unzip -p " + quoted(target.string()) + " song.json").output);
    // Without audio the assets are an empty object, not null and not a missing key.
    EXPECT_EQ(description["assets"], Json::object());
    EXPECT_EQ(runTool("zipinfo -1 " + quoted(target.string())).output, "song.json\n");
}
#endif

TEST_F(SongPackage, ImportsGiveNewSongAndAudioIdsWhileCuesKeepTheirs) {
    const Song song = storedSong();
    const fs::path package = folder() / "round.vnt";
    packSong(song, audio(), package);

    // Imported twice into the library that still holds the original, so ids that were taken over
    // instead of renewed would collide.
    const Song first = unpackSong(package, store(), setlist(), audio());
    const Song second = unpackSong(package, store(), setlist(), audio());
    EXPECT_NE(first.id, song.id);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, "Packed");
    EXPECT_EQ(first.bpm, 97);
    const Song read = store().song(first.id);
    EXPECT_EQ(read.toJson()["lanes"], song.toJson()["lanes"]);
    // Ends the test on a different count, because the loop and the lookups below index both lists
    // by position.
    ASSERT_EQ(read.cues.size(), song.cues.size());
    for (std::size_t i = 0; i < song.cues.size(); ++i) {
        EXPECT_EQ(read.cues[i].id(), song.cues[i].id());
        // Cue ids repeat from song to song without a conflict. Within one song they must differ,
        // as the "CueIdTwice" case shows.
        EXPECT_EQ(store().song(second.id).cues[i].id(), song.cues[i].id());
    }
    // Both cues of one file share its new id, the cue without a packed file keeps its old one, and each
    // import has audio ids of its own.
    const std::string clipB = *read.cues[0].audioId();
    EXPECT_NE(clipB, "clipB");
    EXPECT_EQ(*read.cues[2].audioId(), clipB);
    EXPECT_EQ(*read.cues[3].audioId(), "gone");
    EXPECT_NE(*store().song(second.id).cues[0].audioId(), clipB);
    // Follows the new id to its file, so the renamed audio is known to hold the right bytes and
    // not just to exist.
    EXPECT_EQ(readBytes(audio().file(clipB)), std::string(20000, 'b'));
    EXPECT_EQ(readBytes(audio().file(*read.cues[1].audioId())), std::string(30000, 'a'));
    EXPECT_EQ(audioFiles().size(), 6u); // the two originals and two per import
    // The song imported last stands at the end of the setlist.
    EXPECT_EQ(store().songs(setlist()).back().id, second.id);
}

// Windows would read a name that reaches the archive library in any other form than UTF-8 in its ANSI code
// page, which has none of these letters.
TEST_F(SongPackage, PackagesAndAudioFilesUnderNamesBeyondAscii) {
    const fs::path named = folder() / fs::path(u8"Bänd ✓ 曲");
    const fs::path support = named / fs::path(u8"Stüdio");
    // A second audio store below the specially named folder. The library itself stays in the
    // fixture's folder, so these names concern the audio files and the package.
    const AudioStore own(support);
    writeBytes(support / "audio/clip.bin", std::string(5000, 'c'));
    Song song = store().createSong(setlist(), "Named");
    song.cues = CueList({audioCue("k1", "clip", 0)});
    store().saveSong(song);
    const fs::path package = named / fs::path(u8"Päckage ✓.vnt");

    // The count shows that the audio was found under its special path; a file that could not be
    // opened would have been listed as missing instead.
    EXPECT_EQ(packSong(store().song(song.id), own, package).assets, 1);
    const Song read = unpackSong(package, store(), setlist(), own);
    ASSERT_EQ(read.cues.size(), 1u);
    EXPECT_NE(*read.cues[0].audioId(), "clip");
    EXPECT_EQ(readBytes(own.file(*read.cues[0].audioId())), std::string(5000, 'c'));
}

#ifndef _WIN32

TEST_F(SongPackage, StoredNameThatIsNotUtf8FailsTheExportWithOurMessage) {
    const std::string id = store().createSong(setlist(), "Broken").id;
    // Casting a blob to TEXT stores its bytes as they are, which puts the byte FF into the name, a
    // value that UTF-8 never contains.
    cli("UPDATE songs SET name=CAST(X'42726F6B656EFF' AS TEXT);", support() / "library.sqlite3");
    const Song song = store().song(id);
    // Reading the song passes the byte through unchanged, so the refusal below comes from packing
    // and not from the store.
    ASSERT_EQ(song.name, "Broken\xff");
    const fs::path target = folder() / "broken.vnt";
    try {
        packSong(song, audio(), target);
        ADD_FAILURE() << "packed";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.message(), json::kNotUtf8);
    }
    // A failed export must not leave an empty or half-written package at the target.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(SongPackage, ExportThatFailsLeavesTheEarlierPackage) {
    const Song song = storedSong();
    // Noise hardly shrinks under deflate, so 50000 bytes stay far above the 8192 that the child
    // may write. The repeated letters of the stored clip would have been compressed to fit. The
    // fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    std::string noise(50000, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    writeBytes(audioFolder() / "clipA.bin", noise);
    const fs::path target = folder() / "kept.vnt";
    // Packed in this process, which has no such limit, to have something at the target that the
    // failing export could destroy.
    packSong(store().createSong(setlist(), "Earlier"), audio(), target);
    const std::string earlier = readBytes(target);
    ASSERT_LT(earlier.size(), 4096u);
    // The package of 50 KB of audio cannot be completed.
    EXPECT_EXIT(packUnderSmallFileLimit(song, audio(), target), testing::ExitedWithCode(3),
                "Could not write the package");
    // The child worked on the same folder, so its effects are visible here. The target must still
    // hold the earlier package byte for byte.
    EXPECT_EQ(readBytes(target), earlier);
    // Looks for names that extend the target's name with a dot and a suffix, as an unfinished
    // package beside the target would have.
    for (const auto& entry : fs::directory_iterator(folder())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("kept.vnt.")) << entry.path();
    }
}

// Makes every case's package in one run of Python, which starts slowly: each program, run with the
// prelude's helpers, writes the file `out`. Gives the folder of the packages, "<name>.vnt" each, which
// lies beside the test program and is made once for all the processes that run its cases.
fs::path makePackages(const std::string& suite,
                      const std::vector<std::pair<std::string, std::string>>& programs) {
    // The text hashed below holds the prelude and every case's name and program. A change to one
    // of them gives a new folder name, so packages made by older programs are not reused.
    std::string all = kPackagePrelude;
    for (const auto& [name, program] : programs) {
        all += name + program;
    }
    const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path made = beside / (suite + "-packages-" + std::to_string(std::hash<std::string>()(all)));
    // The folder gets this name only by the rename below, after Python has run, so finding it
    // means that its packages are complete.
    if (fs::exists(made)) {
        return made;
    }
    // Made in the same parent folder so that the rename stays within one file system, where it
    // takes effect in a single step.
    std::string pattern = (beside / (suite + "-making-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer,
    // and afterwards `pattern` holds the real path.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "could not make " << pattern;
        return made;
    }
    const fs::path making = pattern;
    for (const auto& [name, program] : programs) {
        writeBytes(making / (name + ".py"), program);
    }
    // The helpers read the global `out` when they are called, so setting it before each exec sends
    // that script's package to its own file. Scripts run in name order and share one set of
    // globals.
    runPython(std::string(kPackagePrelude) + R"(
import glob, os
for script in sorted(glob.glob(os.path.join(sys.argv[1], "*.py"))):
    out = script[:-3] + ".vnt"
    exec(open(script).read())
)",
              {making.string()});
    std::error_code error;
    // Renaming onto a folder that is not empty fails, so when two processes get this far the first
    // one wins. The other discards its copy and uses the finished one.
    fs::rename(making, made, error);
    if (error) { // made meanwhile by another process
        fs::remove_all(making, error);
    }
    return made;
}

// A package in which other tools wrapped "audio/old.bin" and the description.
struct OtherTool {
    const char* what;
    const char* program;
};

// GoogleTest finds this by the argument's namespace and prints the case name in a failure, where
// it would otherwise show the raw bytes of the struct.
void PrintTo(const OtherTool& tool, std::ostream* out) {
    *out << tool.what;
}

// Run by Python in a folder holding audio/old.bin and song.json; the shell commands are Info-ZIP's.
const std::vector<OtherTool> kOtherTools = {
    {"InfoZipDeflated", "zipped('zip -q -1 {} audio/old.bin song.json')"},
    {"InfoZipStored", "zipped('zip -q -0 {} audio/old.bin song.json')"},
    // Written to a pipe, each entry's sizes follow its data in a data descriptor.
    {"InfoZipStreamedOut", "zipped('zip -q - audio/old.bin song.json | cat > {}')"},
    // Read from a pipe, the entry "-" is written as Zip64 with a data descriptor.
    {"InfoZipStreamedIn", "zipped('zip -q {0} song.json && cat audio/old.bin | zip -q {0} -', '-')"},
    {"PythonDeflated", "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('audio/old.bin', AUDIO); z.writestr('song.json', description())"},
    // A stream that cannot seek, so the sizes follow the data in data descriptors.
    {"PythonStreamed",
     "class Stream:\n"
     "    def __init__(self, f): self.f = f\n"
     "    def write(self, b): return self.f.write(b)\n"
     "    def flush(self): self.f.flush()\n"
     "with open(out, 'wb') as f, zipfile.ZipFile(Stream(f), 'w', zipfile.ZIP_DEFLATED) as z:\n"
     "    z.writestr('audio/old.bin', AUDIO); z.writestr('song.json', description())"},
    {"PythonZip64",
     "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
     "    for name, data in (('audio/old.bin', AUDIO), ('song.json', description().encode())):\n"
     "        with z.open(name, 'w', force_zip64=True) as entry: entry.write(data)"},
    {"WithoutFormat", "d = json.loads(description()); del d['format']\n"
                      "package([('audio/old.bin', AUDIO), ('song.json', json.dumps(d))])"},
    {"FormatZero", "package([('audio/old.bin', AUDIO), ('song.json', description(format=0))])"},
};

// Imports one package per tool. The packages are built once for the suite, while each case still
// gets its own library from SongPackage.
class SongPackageOfOtherTool : public SongPackage, public testing::WithParamInterface<OtherTool> {
public:
    static void SetUpTestSuite() {
        std::vector<std::pair<std::string, std::string>> programs;
        for (const OtherTool& tool : kOtherTools) {
            // The `zipped` helper lays out a work folder with the audio and the description, then
            // runs a shell command there with {} replaced by the package's path. Its `entry`
            // argument is the name under which the description refers to the audio, since zip
            // calls input from a pipe "-".
            programs.emplace_back(tool.what, std::string(R"(
import os, subprocess, tempfile
def zipped(command, entry="audio/old.bin"):
    work = tempfile.mkdtemp(dir=os.path.dirname(out))
    os.makedirs(os.path.join(work, "audio"))
    open(os.path.join(work, "audio/old.bin"), "wb").write(AUDIO)
    open(os.path.join(work, "song.json"), "w").write(description(assets={"old": entry}))
    subprocess.run(command.format(out), shell=True, cwd=work, check=True)
)") + tool.program);
        }
        s_packages = makePackages("other-tools", programs);
    }

protected:
    // Static because SetUpTestSuite runs before a fixture object exists; the cases read the path
    // and do not change it.
    static inline fs::path s_packages;
};

TEST_P(SongPackageOfOtherTool, IsImported) {
    const Song song =
        unpackSong(s_packages / (std::string(GetParam().what) + ".vnt"), store(), setlist(), audio());
    EXPECT_EQ(song.name, "Other tool");
    EXPECT_EQ(song.bpm, 98);
    ASSERT_EQ(song.cues.size(), 1u);
    EXPECT_EQ(song.cues[0].id(), "c1");
    // The audio must have been given a new id. An unchanged "old" would mean that the entry was
    // not found in the package.
    ASSERT_NE(*song.cues[0].audioId(), "old");
    std::string expected;
    // Rebuilds the prelude's AUDIO: the bytes 0 to 255 repeated 64 times, 16384 in all.
    for (int i = 0; i < 64; ++i) {
        for (int b = 0; b < 256; ++b) {
            expected += static_cast<char>(b);
        }
    }
    EXPECT_EQ(readBytes(audio().file(*song.cues[0].audioId())), expected);
}

INSTANTIATE_TEST_SUITE_P(Tools, SongPackageOfOtherTool, testing::ValuesIn(kOtherTools),
                         [](const testing::TestParamInfo<OtherTool>& tool) {
                             // The name serves twice, as the test's suffix and as the package's
                             // file name. GoogleTest accepts only letters, digits and underscores
                             // in it.
                             return std::string(tool.param.what);
                         });

// Packs six entries whose names point elsewhere or are very long, and two assets that match no
// entry. Entry number i holds 100 + i bytes, so the size of an imported file tells which entry it
// came from.
TEST_F(SongPackage, EntryNamesAreOnlyLookedUpNeverFollowed) {
    const fs::path package = pythonPackage(R"(
names = {"up": "../escape.bin", "abs": "/tmp/vensara-abs.bin", "back": "..\\..\\win.bin",
         "deep": "audio/../../../deep.bin", "long": "a/" * 2000 + "x.bin", "plain": "audio/old.bin"}
assets = dict(names)
assets["nul"] = "audio/old.bin\u0000../../evil.bin"
assets["absent"] = "audio/absent.bin"
song = {"name": "Names", "cues": [cue("c-" + key, key) for key in assets]}
package([(name, AUDIO[:100 + i]) for i, name in enumerate(names.values())] +
        [("song.json", description(song=song, assets=assets))])
)");
    // Taken after the package was made, so the package is in both lists and only the import can
    // cause a difference.
    const auto before = otherFiles();
    const Song song = unpackSong(package, store(), setlist(), audio());
    ASSERT_EQ(song.cues.size(), 8u);
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string& id = *song.cues[i].audioId();
        // The new file's name comes from a fresh id and not from the entry, which keeps it
        // directly inside the audio folder.
        EXPECT_TRUE(AudioStore::validId(id));
        EXPECT_EQ(audio().file(id).parent_path(), audioFolder());
        EXPECT_EQ(fs::file_size(audio().file(id)), 100 + i) << song.cues[i].id();
    }
    // A name with a NUL in it names no entry, so its cue keeps its old id, as does one whose entry is absent.
    EXPECT_EQ(*song.cues[6].audioId(), "nul");
    EXPECT_EQ(*song.cues[7].audioId(), "absent");
    EXPECT_EQ(audioFiles().size(), 6u);
    // The path "../escape.bin" would reach if it were followed from the test folder. It lies
    // outside that folder, so the listing compared below would not show it.
    EXPECT_FALSE(fs::exists(folder().parent_path() / "escape.bin"));
    EXPECT_FALSE(fs::exists("/tmp/vensara-abs.bin"));
    // Where "audio/../../../deep.bin" leads from the audio folder; the next check is where it
    // leads from the support folder.
    EXPECT_FALSE(fs::exists(folder() / "data/ov.vensara/deep.bin"));
    EXPECT_FALSE(fs::exists(folder() / "data/deep.bin"));
    EXPECT_EQ(otherFiles(), before);
}

// Names the error class an import is expected to fail with: FormatError, ArgumentError or
// SqliteError, in this order.
enum class Refusal { format, argument, database };

// 30 MB of empty lists under a key that no reader looks at, in a package of some 130 KB.
constexpr const char* kMillionsOfEmptyLists =
    "package([('song.json', '{\"song\": {\"name\": \"Wide\"}, \"padding\": [' + '[],' * 10000000 + "
    "'[]]}')])";

// One package that must be refused: the program that makes it, the error expected and, where the
// usual limits would need a huge file, smaller limits to import it with.
struct Hostile {
    const char* what;
    const char* program; // Python, with the prelude's helpers
    Refusal kind;
    const char* message; // exactly, or for a database refusal a part of it
    PackageLimits limits = {};
};

// Prints the case name, as for OtherTool, instead of the bytes of the struct.
void PrintTo(const Hostile& hostile, std::ostream* out) {
    *out << hostile.what;
}

// Declared ahead because the fixture below loops over the cases before their definition. extern
// makes this a declaration; a const vector written without it would be defined here, and empty.
extern const std::vector<Hostile> kHostile;

// Builds the packages once and gives each case an empty library, so whatever remains after a
// refusal comes from that import.
class SongPackageRefuses : public SongPackage, public testing::WithParamInterface<Hostile> {
public:
    static void SetUpTestSuite() {
        std::vector<std::pair<std::string, std::string>> programs;
        for (const Hostile& hostile : kHostile) {
            programs.emplace_back(hostile.what, hostile.program);
        }
        s_packages = makePackages("hostile", programs);
    }

protected:
    static inline fs::path s_packages;
};

TEST_P(SongPackageRefuses, WithAClearErrorAndLeavesNothingBehind) {
    const Hostile& hostile = GetParam();
    // The case name is also the name of the file that makePackages wrote for it.
    const fs::path package = s_packages / (std::string(hostile.what) + ".vnt");
    const auto before = otherFiles();
    try {
        unpackSong(package, store(), setlist(), audio(), hostile.limits);
        // Reached only when nothing was thrown. The checks after the handlers still run and show
        // what was imported.
        ADD_FAILURE() << "imported";
    } catch (const FormatError& error) {
        // Each handler checks the kind first, so the right message in the wrong error class still
        // fails. An error of another class leaves the test body and fails the test too.
        EXPECT_EQ(hostile.kind, Refusal::format) << error.message();
        EXPECT_EQ(error.message(), hostile.message);
    } catch (const ArgumentError& error) {
        EXPECT_EQ(hostile.kind, Refusal::argument) << error.message();
        EXPECT_EQ(error.message(), hostile.message);
    } catch (const SqliteError& error) {
        EXPECT_EQ(hostile.kind, Refusal::database) << error.message();
        // Only part of the text is compared here, because the rest of a constraint message comes
        // from SQLite.
        EXPECT_THAT(error.message(), HasSubstr(hostile.message));
    }
    EXPECT_EQ(otherFiles(), before);
    // The library had no audio before, so a file left here was written by the import and not
    // removed when it failed.
    EXPECT_TRUE(audioFiles().empty());
    EXPECT_TRUE(store().songs(setlist()).empty());
    // Counts rows in the tables directly, which also finds a song or cue that belongs to no
    // setlist and that the store would not list.
    EXPECT_EQ(cli("SELECT COUNT(*) FROM songs; SELECT COUNT(*) FROM cues;", support() / "library.sqlite3"),
              "0\n0\n");
}

// Allows 1 MB per entry and 3 MB unpacked. "OneEntryNamedManyTimes" has a 1 MB entry that just
// fits, but four assets refer to it, and 4 MB exceeds the total. Repeated use therefore counts
// each time.
PackageLimits smallLimits() {
    PackageLimits limits;
    limits.entryBytes = 1 << 20;
    limits.unpackedBytes = 3 << 20;
    return limits;
}

// 1000 bytes are enough to refuse a package holding 2000 random bytes, which deflate cannot shrink
// below the limit.
PackageLimits tinyPackageLimit() {
    PackageLimits limits;
    limits.packageBytes = 1000;
    return limits;
}

// Each case spoils one thing and keeps the rest valid, so the expected message can come from that
// cause alone. Where a size is capped, the numbers lie just beyond it: a stated 300 MB against
// 256, a description of 40 against 32, 10001 empty entries and the description against 10000, and
// 80 names of 60000 characters, about 4.8 million bytes, against 4 MB. A name must be unique,
// because it is also the package's file name.
const std::vector<Hostile> kHostile = {

    Hostile{"TextFile", "open(out, 'w').write('just some text')", Refusal::format, kNotAPackage},
    Hostile{"NoDescription", "package([('audio/old.bin', AUDIO)])", Refusal::format, kNotAPackage},
    Hostile{"Truncated",
            "package([('audio/old.bin', AUDIO), ('song.json', description())])\n"
            "data = open(out, 'rb').read(); open(out, 'wb').write(data[:len(data) // 2])",
            Refusal::format, kNotAPackage},
    Hostile{"WrongCrc",
            "raw([('audio/old.bin', AUDIO, 0, zlib.crc32(AUDIO) ^ 1, len(AUDIO), len(AUDIO)),"
            " ('song.json',) + described(description())])",
            Refusal::format, "That package is damaged (CRC error)."},
    Hostile{"DescriptionTwice",
            "import warnings; warnings.simplefilter('ignore')\n"
            "package([('song.json', description()), ('song.json', description(format=0))])",
            Refusal::format, "That package is damaged (it holds \"song.json\" twice)."},
    Hostile{"BadJson", "package([('audio/old.bin', AUDIO), ('song.json', '{\"format\": 1,')])",
            Refusal::format, "That package's song description is not valid JSON."},
    Hostile{"NotUtf8", "package([('song.json', b'{\"song\": {\"name\": \"\\xff\"}}')])", Refusal::format,
            "That package's song description is not UTF-8 text."},
    Hostile{"NotAnObject", "package([('song.json', '[1, 2]')])", Refusal::argument,
            "package must be a JSON object"},
    Hostile{"NewerFormat", "package([('audio/old.bin', AUDIO), ('song.json', description(format=2))])",
            Refusal::format, "That package was made by a newer version of Vensara."},
    Hostile{"NoSong",
            "d = json.loads(description()); del d['song']\n"
            "package([('audio/old.bin', AUDIO), ('song.json', json.dumps(d))])",
            Refusal::format, "The package has no song."},
    Hostile{"NameTooLong",
            "package([('audio/old.bin', AUDIO), ('song.json', description(song={'name': ' ' + 'n' * 81, "
            "'cues': [cue('c1')]}))])",
            Refusal::format, "Enter a name with 1–80 characters."},
    Hostile{"CueRefused",
            "package([('audio/old.bin', AUDIO), ('song.json', description(song={'name': 'x', "
            "'cues': [cue('c1'), cue('c2', kind='bogus')]}))])",
            Refusal::argument, "Unknown cue kind \"bogus\""},
    Hostile{"SongRefused",
            "package([('audio/old.bin', AUDIO), ('song.json', description(song={'name': 'x', "
            "'bpm': 900, 'cues': [cue('c1')]}))])",
            Refusal::format, "Invalid song timeline."},
    // Refused by the database only after the audio was written, which is then removed again.
    Hostile{"CueIdTwice",
            "package([('audio/old.bin', AUDIO), ('song.json', description(song={'name': 'x', "
            "'cues': [cue('c1'), cue('c1')]}))])",
            Refusal::database, "UNIQUE constraint failed"},
    // 50 MB of zeros that claim to be 1000 bytes.
    Hostile{"BombUnderstatingItsSize",
            "bomb = deflated(bytes(50 << 20))\n"
            "raw([('audio/old.bin', bomb, 8, 0, len(bomb), 1000), ('song.json',) + "
            "described(description())])",
            Refusal::format, "That package is damaged (a file unpacks to more than its stated size)."},
    Hostile{"EntryBeyondTheCap",
            "data = deflated(bytes(1000))\n"
            "raw([('audio/old.bin', data, 8, 0, len(data), 300 << 20), ('song.json',) + "
            "described(description())])",
            Refusal::format, "That package holds an audio file larger than 256 MB."},
    Hostile{"DescriptionBeyondTheCap",
            "data = deflated(b'{}')\nraw([('song.json', data, 8, 0, len(data), 40 << 20)])", Refusal::format,
            "That package's song description is larger than 32 MB."},
    Hostile{"OneEntryNamedManyTimes",
            "package([('audio/old.bin', bytes(1 << 20)), ('song.json', description(assets="
            "{str(i): 'audio/old.bin' for i in range(4)}))])",
            Refusal::format, "That package unpacks to more than 3 MB.", smallLimits()},
    Hostile{"PackageBeyondTheCap",
            "package([('audio/old.bin', os.urandom(2000)), ('song.json', description())])", Refusal::format,
            "That package is larger than 1000 bytes.", tinyPackageLimit()},
    // Refused from the end record, before the reader takes in the list of entries.
    Hostile{"TooManyEntries",
            "package([('e%d' % i, b'') for i in range(10001)] + [('song.json', description())])",
            Refusal::format, "That package holds more than 10000 files."},
    Hostile{"ListOfEntriesBeyondTheCap",
            "package([('audio/' + 'x' * 60000 + str(i), b'') for i in range(80)] + [('song.json', "
            "description())])",
            Refusal::format, "That package's list of files is larger than 4 MB."},
    Hostile{"AssetsNotAnObject", "package([('song.json', description(assets=['audio/old.bin']))])",
            Refusal::argument, "package assets must be a JSON object"},
    // A value 20,000 levels down, in 413 bytes: refused before a tree of that depth is built.
    Hostile{"NestedTooDeeply",
            "package([('song.json', '{\"song\": {\"name\": \"Deep\", \"x\": ' + '[' * 20000 + ']' * "
            "20000 + '}}')])",
            Refusal::format, "That package's song description is nested too deeply."},
    Hostile{"MillionsOfEmptyLists", kMillionsOfEmptyLists, Refusal::format,
            "That package's song description holds too many values."}};

// Runs the refusal test once per entry of the table, so a new case needs only a new entry.
INSTANTIATE_TEST_SUITE_P(Packages, SongPackageRefuses, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& hostile) {
                             return std::string(hostile.param.what);
                         });

// How a child process that ran only `work` ended, and its peak resident memory in MB.
struct ChildRun {
    // The raw status from wait4, to be read with WIFEXITED and WEXITSTATUS, not the exit code
    // itself.
    int status = 0;
    double peakMb = 0;
};

// Forks so that the peak belongs to one piece of work. The peak of the test process itself would
// include whatever ran earlier and could not be set back.
ChildRun inChild(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        // _Exit ends the child without exit handlers, destructors or flushing of inherited
        // buffers, so it neither tears down the parent's fixture nor prints its pending output
        // twice.
        std::_Exit(work());
    }
    ChildRun run;
    rusage usage{};
    // wait4 reports the usage of this child. Asking for the usage of finished children in general
    // would give the largest peak among them.
    wait4(child, &run.status, 0, &usage);
    // Linux states ru_maxrss in kilobytes, so dividing by 1024 gives MB.
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

TEST_F(SongPackage, MillionsOfValuesAreRefusedWithinASmallMultipleOfTheDescriptionCap) {
    const fs::path package = pythonPackage(kMillionsOfEmptyLists);
    // The child starts with the memory of the test process. The peak of one that does nothing is
    // the base to subtract from the import's peak.
    const ChildRun idle = inChild([] { return 0; });
    const ChildRun import = inChild([&] {
        // Opens its own connection, because an SQLite connection must not be used across a fork.
        // The setlist is found in the same database file.
        LibraryStore own = LibraryStore::openFile(support() / "library.sqlite3");
        try {
            unpackSong(package, own, setlist(), audio());
        } catch (const FormatError&) {
            // An exit code of 3 stands for the expected refusal. An import that succeeds returns 0
            // and fails the check below.
            return 3;
        }
        return 0;
    });
    // The exit code means something only if the child ended by itself. One that was killed, for
    // instance for lack of memory, fails on WIFEXITED.
    EXPECT_TRUE(WIFEXITED(import.status) && WEXITSTATUS(import.status) == 3) << import.status;
    const double taken = import.peakMb - idle.peakMb;
    std::printf("importing the package took %.0f MB at its peak\n", taken);
    // 32 is the cap on the description in MB, so the import may take up to 256 MB more than an
    // idle child. A full tree of the ten million lists would have to fit in about 26 bytes per
    // list to pass.
    EXPECT_LT(taken, 8 * 32.0);
}

#endif

} // namespace
} // namespace vensara
