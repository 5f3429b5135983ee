#include "library_store.h"

#include "app_support_folder.h"
#include "data_protection.h"
#include "moving_house.h"
#include "platform_error.h"
#include "secure_random.h"
#include "settings_keys.h"
#include "song_validation.h"
#include "sqlite_transaction.h"
#include "utf8_path.h"

#include <algorithm>
#include <chrono>

namespace vensara {
namespace {

// Protected values are stored as this marker and the protected bytes in hexadecimal, so that a plain value
// written by an older version is told apart and still read.
constexpr std::string_view kProtectedMarker = "protected:1:";

std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

std::optional<std::string> bytesOfHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]);
        const int low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

bool isProtectedKey(std::string_view key) {
    return key == settings::kAblyKey;
}

std::string protectedText(std::string_view plain) {
    try {
        return std::string(kProtectedMarker) + hexOf(platform::protectForUser(plain));
    } catch (const platform::PlatformError& error) {
        throw StateError(std::string("Could not protect the key. ") + error.what());
    }
}

} // namespace

std::string newId() {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    try {
        return std::to_string(now.count()) + "_" + std::to_string(platform::secureRandomUint32());
    } catch (const platform::PlatformError& error) {
        throw StateError(error.what());
    }
}

LibraryStore LibraryStore::open() {
    std::filesystem::path folder;
    try {
        folder = platform::applicationSupportFolder();
    } catch (const platform::PlatformError& error) {
        throw StateError(error.what());
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw StateError("Could not create the folder " + platform::utf8FromPath(folder) + ": " +
                         error.message());
    }
    std::optional<std::filesystem::path> roaming;
    try {
        roaming = platform::roamingDataFolder();
    } catch (const platform::PlatformError& failure) {
        throw StateError(failure.what());
    }
    bringLibraryAcross(folder, roaming);
    LibraryStore store = openFile(folder / kFileName);
    importLegacyPreferences(store, folder);
    return store;
}

LibraryStore LibraryStore::openFile(const std::filesystem::path& file) {
    // Should the constructor fail, the connection it was given closes as the exception leaves.
    LibraryStore store(SqliteConnection::open(SqliteApi::load(), file));
    store.m_file = file;
    return store;
}

LibraryStore::LibraryStore(SqliteConnection db)
    : m_db(std::move(db)) {
    m_db.execute("PRAGMA foreign_keys = ON");
    m_db.execute("PRAGMA busy_timeout = 3000");
    // The version is read before anything can write: switching the journal mode already rewrites the header
    // of a file that a newer version may still need as it was.
    int version = 0;
    {
        SqliteStatement query = m_db.prepare("PRAGMA user_version");
        if (query.step()) {
            version = static_cast<int>(query.integer(0));
        }
    }
    if (version > kSchemaVersion) {
        throw StateError("This library was created by a newer version of Vensara.");
    }
    m_db.execute("PRAGMA journal_mode = WAL");
    // Overwrites deleted content, so that a replaced secret is not left readable in the file.
    m_db.execute("PRAGMA secure_delete = ON");
    upgradeFrom(version);
    protectPlainCredential();
}

Song normalisedForSaving(const Song& song) {
    const Ms chosen = song.chosenDuration.value_or(song.duration);
    const Ms length = timelineDuration(song.cues, chosen);
    return song.copyWith(
        {.duration = length, .chosenDuration = chosen, .position = std::clamp<Ms>(song.position, 0, length)});
}

Song LibraryStore::addSong(const Song& song) {
    m_saved.reset();
    Song stored = normalisedForSaving(song);
    stored.name = validName(stored.name);
    const CueTexts cueTexts = validateSong(stored);
    transaction([&] {
        insertSong(stored);
        writeSong(stored, cueTexts);
    });
    return stored;
}

void LibraryStore::transaction(const std::function<void()>& action) {
    SqliteTransaction transaction(m_db);
    action();
    transaction.commit();
}

void LibraryStore::close() {
    m_db.close();
}

std::optional<std::string> LibraryStore::storedSetting(std::string_view key) {
    SqliteStatement query = m_db.prepare("SELECT value FROM settings WHERE key=?");
    query.bind(1, key);
    if (!query.step()) {
        return std::nullopt;
    }
    return std::string(query.text(0));
}

void LibraryStore::storeSetting(std::string_view key, std::string_view value) {
    m_db.prepare("INSERT INTO settings VALUES (?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value")
        .bindAll(key, value)
        .step();
}

std::optional<std::string> LibraryStore::setting(std::string_view key) {
    std::optional<std::string> value = storedSetting(key);
    if (!value || !isProtectedKey(key) || !value->starts_with(kProtectedMarker)) {
        return value;
    }
    // A value that cannot be unprotected (another user's, another machine's, damaged) is no key at all.
    if (const auto bytes = bytesOfHex(std::string_view(*value).substr(kProtectedMarker.size()))) {
        return platform::unprotectForUser(*bytes);
    }
    return std::nullopt;
}

void LibraryStore::setSetting(std::string_view key, std::string_view value) {
    storeSetting(key, isProtectedKey(key) ? protectedText(value) : std::string(value));
}

void LibraryStore::protectPlainCredential() {
    const std::optional<std::string> stored = storedSetting(settings::kAblyKey);
    if (!stored || stored->starts_with(kProtectedMarker)) {
        return;
    }
    std::string protectedValue;
    try {
        protectedValue = protectedText(*stored);
    } catch (const StateError&) {
        // The plain value still reads as the key, and a library that did not open over it would keep the
        // user from every song. The next opening protects it, or the next time the key is set, which reports
        // the failure where the user can act on it.
        return;
    }
    storeSetting(settings::kAblyKey, protectedValue);
    // The plain text still sits in the main file's old page until the write-ahead log is copied over it;
    // copying now and emptying the log leaves it nowhere.
    m_db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

SettingsReader settingsOf(LibraryStore* library) {
    if (library == nullptr) {
        return [](std::string_view) { return std::optional<std::string>(); };
    }
    return [library](std::string_view key) { return library->setting(key); };
}

} // namespace vensara
