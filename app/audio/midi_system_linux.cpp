#include "midi_system.h"

#include "product_identity.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <map>
#include <new>
#include <optional>
#include <semaphore>
#include <type_traits>
#include <utility>
#include <vector>

namespace vensara {
namespace {

// One RtMidi client of one back end. Once its error callback is set RtMidi reports failures there instead of
// throwing, so each call clears the last failure and looks at it afterwards.
template <typename Port> class Client {
public:
    // Throws RtMidiError when the back end cannot be reached at all (no ALSA sequencer, for one).
    explicit Client(RtMidi::Api api)
        : m_api(api)
        , m_port(api, std::string(platform::kProductName)) {
        m_port.setErrorCallback(&Client::noteFailure, this);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    RtMidi::Api api() const { return m_api; }

    Port& port() {
        m_failure.reset();
        return m_port;
    }
    const std::optional<RtMidiError::Type>& failure() const { return m_failure; }

private:
    static void noteFailure(RtMidiError::Type type, const std::string&, void* self) {
        if (type != RtMidiError::DEBUG_WARNING) {
            static_cast<Client*>(self)->m_failure = type;
        }
    }

    RtMidi::Api m_api;
    Port m_port;
    std::optional<RtMidiError::Type> m_failure;
};

MidiResult resultFor(RtMidiError::Type type) {
    switch (type) {
    case RtMidiError::INVALID_DEVICE:
    case RtMidiError::INVALID_PARAMETER:
        return kMidiBadDeviceId;
    case RtMidiError::MEMORY_ERROR:
        return kMidiNoMemory;
    default:
        return kMidiError;
    }
}

// The length of the short message that starts with this status byte, as a Windows MIDI driver reads it.
std::size_t messageLength(std::uint8_t status) {
    if (status < 0xF0) {
        return (status & 0xE0) == 0xC0 ? 2 : 3;
    }
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    default:
        return 1;
    }
}

// Whether a JACK server answers. RtMidi tries to reach the server on every call while it has none, leaking a
// buffer each time, so its JACK clients exist only while a server runs.
bool jackServerRuns() {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(platform::kProductName.data(), JackNoStartServer, &status);
    if (!probe) {
        return false;
    }
    jack_client_close(probe);
    return true;
}

// Waits, for two seconds at most, until the JACK server has run two process cycles from now on, so that a
// process callback running now has returned: the server starts a cycle's clients only once all of the cycle
// before have finished, or have overrun their time-out. Returns at once when no server answers.
void awaitJackCycles() {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(platform::kProductName.data(), JackNoStartServer, &status);
    if (!probe) {
        return;
    }
    struct Cycles {
        std::atomic<unsigned> count{0};
        std::binary_semaphore second{0};
    } cycles;
    const JackProcessCallback countCycle = [](jack_nframes_t, void* counter) {
        Cycles& counted = *static_cast<Cycles*>(counter);
        if (counted.count.fetch_add(1, std::memory_order_relaxed) == 1) {
            counted.second.release();
        }
        return 0;
    };
    if (jack_set_process_callback(probe, countCycle, &cycles) == 0 && jack_activate(probe) == 0) {
        cycles.second.try_acquire_for(std::chrono::seconds(2));
    }
    jack_client_close(probe);
}

// The clients of one back end that list its ports.
struct Backend {
    RtMidi::Api api;
    std::unique_ptr<Client<RtMidiOut>> outputs;
    std::unique_ptr<Client<RtMidiIn>> inputs;

    // None when the back end cannot be reached (no sequencer device, for one): it simply offers no ports.
    static std::optional<Backend> reach(RtMidi::Api api) {
        try {
            return Backend{api, std::make_unique<Client<RtMidiOut>>(api),
                           std::make_unique<Client<RtMidiIn>>(api)};
        } catch (const RtMidiError&) {
            return std::nullopt;
        }
    }

    template <typename Port> Client<Port>& clients() {
        if constexpr (std::is_same_v<Port, RtMidiOut>) {
            return *outputs;
        } else {
            return *inputs;
        }
    }
};

// The ports of the ALSA sequencer, then those of a running JACK server, form one list, counted afresh on
// every call as Windows does. Each open port gets a client of its own, so that listing never disturbs it.
//
// RtMidi frees a JACK output's buffer before the output leaves the server, so a process cycle running in
// between reads freed memory. Once its port is closed the output's callback no longer reaches that buffer,
// but a callback already running still may; so a closed JACK output is kept for the next port, and destroyed
// only after the server has run on or when it has gone.
class RtMidiSystem final : public MidiSystem {
public:
    RtMidiSystem()
        : m_alsa(Backend::reach(RtMidi::LINUX_ALSA)) {}
    RtMidiSystem(const RtMidiSystem&) = delete;
    RtMidiSystem& operator=(const RtMidiSystem&) = delete;

    ~RtMidiSystem() override {
        for (auto& [handle, client] : m_open) {
            release(std::move(client));
        }
        m_open.clear();
        dropClosedJackOutputs();
    }

    unsigned outputCount() override {
        followJack();
        return count<RtMidiOut>();
    }
    std::optional<std::string> outputName(unsigned index) override { return name<RtMidiOut>(index); }

    unsigned inputCount() override {
        followJack();
        return count<RtMidiIn>();
    }
    std::optional<std::string> inputName(unsigned index) override { return name<RtMidiIn>(index); }

    MidiOpenResult open(unsigned index) override {
        followJack();
        const auto found = locate<RtMidiOut>(index);
        if (!found) {
            return {kMidiBadDeviceId, 0};
        }
        try {
            std::unique_ptr<Client<RtMidiOut>> client = outputClient(found->first->api());
            client->port().openPort(found->second, "MIDI out");
            if (const auto failure = client->failure()) {
                release(std::move(client));
                return {resultFor(*failure), 0};
            }
            const MidiOutHandle handle = m_nextHandle++;
            m_open.emplace(handle, std::move(client));
            return {kMidiOk, handle};
        } catch (const RtMidiError& error) {
            return {resultFor(error.getType()), 0};
        } catch (const std::bad_alloc&) {
            return {kMidiNoMemory, 0};
        }
    }

    MidiResult shortMessage(MidiOutHandle handle, std::uint32_t word) override {
        const auto found = m_open.find(handle);
        if (found == m_open.end()) {
            return kMidiInvalidHandle;
        }
        const unsigned char bytes[] = {static_cast<unsigned char>(word),
                                       static_cast<unsigned char>(word >> 8),
                                       static_cast<unsigned char>(word >> 16)};
        RtMidiOut& port = found->second->port();
        port.sendMessage(bytes, messageLength(bytes[0]));
        return found->second->failure() ? resultFor(*found->second->failure()) : kMidiOk;
    }

    // RtMidi has no reset of its own; this is what a Windows driver sends for one.
    MidiResult reset(MidiOutHandle handle) override {
        for (std::uint32_t channel = 0; channel < 16; ++channel) {
            for (const std::uint32_t controller : {64u, 123u}) {
                if (const MidiResult result = shortMessage(handle, (0xB0 + channel) | controller << 8);
                    result != kMidiOk) {
                    return result;
                }
            }
        }
        return kMidiOk;
    }

    MidiResult close(MidiOutHandle handle) override {
        const auto found = m_open.find(handle);
        if (found == m_open.end()) {
            return kMidiInvalidHandle;
        }
        release(std::move(found->second));
        m_open.erase(found);
        return kMidiOk;
    }

private:
    void followJack() {
        const bool runs = jackServerRuns();
        if (runs && !m_jack) {
            m_jack = Backend::reach(RtMidi::UNIX_JACK);
        } else if (!runs) {
            m_jack.reset();
            dropClosedJackOutputs();
        }
    }

    std::unique_ptr<Client<RtMidiOut>> outputClient(RtMidi::Api api) {
        if (api == RtMidi::UNIX_JACK && !m_closedJack.empty()) {
            std::unique_ptr<Client<RtMidiOut>> client = std::move(m_closedJack.back());
            m_closedJack.pop_back();
            return client;
        }
        return std::make_unique<Client<RtMidiOut>>(api);
    }

    void release(std::unique_ptr<Client<RtMidiOut>> client) {
        client->port().closePort();
        if (client->api() == RtMidi::UNIX_JACK) {
            m_closedJack.push_back(std::move(client));
        }
    }

    void dropClosedJackOutputs() {
        if (!m_closedJack.empty()) {
            awaitJackCycles();
            m_closedJack.clear();
        }
    }

    template <typename Port> std::vector<Client<Port>*> clients() {
        std::vector<Client<Port>*> clients;
        for (std::optional<Backend>* backend : {&m_alsa, &m_jack}) {
            if (*backend) {
                clients.push_back(&(*backend)->template clients<Port>());
            }
        }
        return clients;
    }

    template <typename Port> unsigned count() {
        unsigned total = 0;
        for (Client<Port>* client : clients<Port>()) {
            total += client->port().getPortCount();
        }
        return total;
    }

    template <typename Port> std::optional<std::pair<Client<Port>*, unsigned>> locate(unsigned index) {
        for (Client<Port>* client : clients<Port>()) {
            const unsigned ports = client->port().getPortCount();
            if (index < ports) {
                return std::pair{client, index};
            }
            index -= ports;
        }
        return std::nullopt;
    }

    template <typename Port> std::optional<std::string> name(unsigned index) {
        const auto found = locate<Port>(index);
        if (!found) {
            return std::nullopt;
        }
        std::string portName = found->first->port().getPortName(found->second);
        if (found->first->failure() || portName.empty()) {
            return std::nullopt;
        }
        return portName;
    }

    std::optional<Backend> m_alsa;
    std::optional<Backend> m_jack;
    std::map<MidiOutHandle, std::unique_ptr<Client<RtMidiOut>>> m_open;
    std::vector<std::unique_ptr<Client<RtMidiOut>>> m_closedJack;
    MidiOutHandle m_nextHandle = 1;
};

} // namespace

std::unique_ptr<MidiSystem> makeMidiSystem() {
    return std::make_unique<RtMidiSystem>();
}

} // namespace vensara
