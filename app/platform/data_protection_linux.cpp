/*
 * Encrypts small secrets with libsodium's secret box under a random key in the user's
 * configuration folder. protectForUser makes that key on first use, while unprotectForUser only
 * reads it. Both rely on one layout: the nonce, then the authentication code, then the encrypted
 * text. Failures throw when protecting but become "none" when unprotecting. If the key file is
 * lost, everything protected with it stays unreadable.
 */
#include "data_protection.h"

#include "platform_error.h"
#include "product_identity.h"
#include "secure_random.h"
#include "xdg_folders.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vensara::platform {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

constexpr const char* kKeyFileName = "data-protection.key";

std::filesystem::path keyFile() {
    return xdgFolder("XDG_CONFIG_HOME", ".config") / kCompanyName / kProductName / kKeyFileName;
}

[[noreturn]] void fail(const std::string& what, int error) {
    throw PlatformError(what + ": " + std::strerror(error) + ".");
}

// Owns the descriptor and closes it on every way out, exceptions included; a negative one marks a
// failed open and is left alone. Copying is barred because two owners would close it twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads the key; none when the file does not exist. A key file that someone else owns, that is not a plain
// file or that has the wrong length is refused; one that others may read is made private again.
std::optional<Key> readKey(const std::filesystem::path& file) {
    // With O_NOFOLLOW a symbolic link in place of the key file is an error. Only ENOENT counts as
    // "no key yet"; any other failure throws, so that an existing key is not mistaken for a
    // missing one.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail("Could not read the key file " + file.string(), errno);
    }
    struct stat info {};
    // Asks the open descriptor rather than the path, so the file that is checked is the one that
    // is read.
    if (fstat(fd.get(), &info) != 0) {
        fail("Could not read the key file " + file.string(), errno);
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        info.st_size != static_cast<off_t>(Key{}.size())) {
        throw PlatformError("The key file " + file.string() + " is not a key file of this user.");
    }
    // The mask covers the group and other bits: mode 0644 leaves 044 and is set to 0600.
    if ((info.st_mode & 077) != 0 && fchmod(fd.get(), 0600) != 0) {
        fail("Could not make the key file " + file.string() + " private", errno);
    }
    Key key{};
    std::size_t done = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so it repeats
    // until the key is full. Zero means that the file ended early; errno is not set then, hence
    // EIO.
    while (done < key.size()) {
        const ssize_t got = ::read(fd.get(), key.data() + done, key.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            fail("Could not read the key file " + file.string(), got < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(got);
    }
    return key;
}

// Writes a new random key under a temporary name and links it into place, so that a second process never
// sees a half-written key and the first key made wins.
Key createKey(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        fail("Could not create the folder " + file.parent_path().string(), error.value());
    }
    // In the same folder as the key, because a hard link cannot cross file systems. mkostemp
    // writes the final name into this string.
    std::string temporary = (file.parent_path() / (std::string(kKeyFileName) + ".XXXXXX")).string();
    FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC)); // mode 0600
    if (fd.get() < 0) {
        fail("Could not create the key file " + file.string(), errno);
    }
    Key key{};
    fillSecureRandom(std::as_writable_bytes(std::span(key)));
    // The data is flushed before the link is made, so the key's name never refers to contents that
    // are not yet on disk.
    const bool written =
        ::write(fd.get(), key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd.get()) == 0;
    const int writeError = errno;
    // link fails when the name exists, where a rename would replace the other process's key.
    const bool linked = written && ::link(temporary.c_str(), file.c_str()) == 0;
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (!written) {
        fail("Could not write the key file " + file.string(), writeError);
    }
    if (!linked) {
        // Another process made its key first; that one is used, since text encrypted with ours
        // could not be opened later.
        if (linkError == EEXIST) {
            if (auto existing = readKey(file)) {
                return *existing;
            }
        }
        fail("Could not create the key file " + file.string(), linkError);
    }
    return key;
}

void initialiseSodium() {
    // Repeated calls are fine: sodium_init returns 1 when it is already initialised, and only a
    // negative result is a failure.
    if (sodium_init() < 0) {
        throw PlatformError("Could not initialise the data protection library.");
    }
}

} // namespace

std::string protectForUser(std::string_view plain) {
    initialiseSodium();
    const std::filesystem::path file = keyFile();
    std::optional<Key> key = readKey(file);
    if (!key) {
        key = createKey(file);
    }
    // Nonce of 24 bytes, code of 16, then the text at its own length: 5 bytes of text give 45.
    std::string result(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(result.data());
    // Each call needs a fresh nonce, as one must not be used twice with the same key. Equal texts
    // therefore give different results.
    fillSecureRandom(std::as_writable_bytes(std::span(out, crypto_secretbox_NONCEBYTES)));
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), out,
                          key->data());
    sodium_memzero(key->data(), key->size());
    return result;
}

std::optional<std::string> unprotectForUser(std::string_view protectedBytes) {
    // Also keeps the subtraction below from wrapping round. Exactly 40 bytes is allowed and stands
    // for an empty text.
    if (protectedBytes.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    std::optional<Key> key;
    try {
        initialiseSodium();
        key = readKey(keyFile());
    } catch (const PlatformError&) {
        // Without a readable key of this user nothing can be unprotected; that is the answer "none".
        return std::nullopt;
    }
    if (!key) {
        return std::nullopt;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(protectedBytes.data());
    std::string plain(protectedBytes.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The code is verified as part of opening, so a changed byte or another key makes this fail
    // rather than yield garbled text.
    const bool opened = crypto_secretbox_open_easy(
                            reinterpret_cast<unsigned char*>(plain.data()), in + crypto_secretbox_NONCEBYTES,
                            protectedBytes.size() - crypto_secretbox_NONCEBYTES, in, key->data()) == 0;
    // Wiped before the result is looked at, so that both outcomes clear the key.
    sodium_memzero(key->data(), key->size());
    if (!opened) {
        return std::nullopt;
    }
    return plain;
}

} // namespace vensara::platform
