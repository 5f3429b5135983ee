#include "midi_worker_thread.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace vensara::midi_channels {
namespace {

// Status in bits 0 to 7, then up to two data bytes; further bytes are ignored. A status that is not a byte
// with its top bit set is refused: any other value would go out as some other command. Data values keep
// their low 7 bits, so that a stray value can neither reach a neighbouring byte nor become a status.
std::uint32_t packShortMessage(const Json& bytes) {
    if (!bytes.is_array() || bytes.empty()) {
        throw ArgumentError("Invalid MIDI message");
    }
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 3); ++i) {
        if (!bytes[i].is_number_integer()) {
            throw ArgumentError("Invalid MIDI message");
        }
        const std::int64_t value = bytes[i].get<std::int64_t>();
        if (i == 0 && (value < 0x80 || value > 0xFF)) {
            throw ArgumentError("Invalid MIDI message");
        }
        word |= (static_cast<std::uint32_t>(value) & (i == 0 ? 0xFF : 0x7F)) << (8 * i);
    }
    return word;
}

unsigned portIndex(const Json& id) {
    const std::string* text = id.get_ptr<const std::string*>();
    if (!text || text->empty() || text->size() > 9 ||
        !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // The id may hold bytes that are not UTF-8; the message must not fail on them.
        throw FormatError("Invalid MIDI port id " + id.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    return static_cast<unsigned>(std::stoul(*text));
}

// The worker thread's own state: the open output port.
class WorkerPort {
public:
    explicit WorkerPort(MidiSystem& system)
        : m_system(system) {}

    // The reply to one request, or none for a command outside the table. Throws the request's failure.
    std::optional<Json> handle(const std::string& command, const Json& argument) {
        if (command == "devices") {
            return list(&MidiSystem::outputCount, &MidiSystem::outputName);
        }
        if (command == "inputs") {
            return list(&MidiSystem::inputCount, &MidiSystem::inputName);
        }
        if (command == "select") {
            close();
            if (!argument.is_null()) {
                const MidiOpenResult opened = m_system.open(portIndex(argument));
                if (opened.result != kMidiOk) {
                    throw StateError("MIDI output error " + std::to_string(opened.result));
                }
                m_outputHandle = opened.handle;
            }
            return true;
        }
        if (command == "send") {
            if (!m_outputHandle) {
                throw StateError("Select a MIDI output.");
            }
            if (const MidiResult result = m_system.shortMessage(*m_outputHandle, packShortMessage(argument));
                result != kMidiOk) {
                throw StateError("MIDI send error " + std::to_string(result));
            }
            return true;
        }
        if (command == "close") {
            close();
            return true;
        }
        return std::nullopt;
    }

    // Resetting first turns off what still sounds; failures of either call leave nothing to act on.
    void close() {
        if (m_outputHandle) {
            m_system.reset(*m_outputHandle);
            m_system.close(*m_outputHandle);
            m_outputHandle.reset();
        }
    }

private:
    using Count = unsigned (MidiSystem::*)();
    using Name = std::optional<std::string> (MidiSystem::*)(unsigned);

    // A port that the system cannot describe is left out, so ids need not be contiguous.
    Json list(Count count, Name name) {
        Json ports = Json::array();
        const unsigned total = (m_system.*count)();
        for (unsigned index = 0; index < total; ++index) {
            if (std::optional<std::string> portName = (m_system.*name)(index)) {
                ports.push_back(Json{{"id", std::to_string(index)}, {"name", std::move(*portName)}});
            }
        }
        return ports;
    }

    MidiSystem& m_system;
    std::optional<MidiOutHandle> m_outputHandle;
};

} // namespace

void runWorker(std::shared_ptr<ReplyChannel<StartMessage>> owner, std::shared_ptr<RequestChannel> requests,
               WindowsMidiWorker::SystemFactory makeSystem) {
    std::unique_ptr<MidiSystem> system;
    try {
        system = makeSystem();
    } catch (...) {
        owner->send(std::current_exception());
        return;
    }
    owner->send(std::nullopt);
    owner.reset();

    WorkerPort port(*system);
    while (std::optional<Request> request = requests->receive()) {
        std::optional<Json> reply;
        try {
            reply = port.handle(request->command, request->argument);
        } catch (...) {
            reply = Json{{"error", failureMessage(std::current_exception())}};
        }
        if (reply && request->reply) {
            request->reply->send(std::move(*reply));
        }
        if (request->command == "close") {
            requests->end();
        }
    }
    // Also when the owner let this thread go: no port stays open behind it.
    port.close();
}

} // namespace vensara::midi_channels
