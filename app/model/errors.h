#pragma once

#include <stdexcept>
#include <string>

namespace vensara {

// Every failure the user may see carries a readable message and a text form that screens show after the
// failed step's prefix ("Could not save your changes: " + textForm()).
class VensaraError : public std::runtime_error {
public:
    const std::string& message() const noexcept { return m_message; }
    virtual std::string textForm() const = 0;

protected:
    explicit VensaraError(std::string message)
        : std::runtime_error(message)
        , m_message(std::move(message)) {}

private:
    std::string m_message;
};

// Bad input: a malformed file, cue or name.
class FormatError : public VensaraError {
public:
    explicit FormatError(std::string message)
        : VensaraError(std::move(message)) {}
    std::string textForm() const override { return "FormatException: " + message(); }
};

// An operation that cannot run now: a missing row, an engine that is not ready, a newer database.
class StateError : public VensaraError {
public:
    explicit StateError(std::string message)
        : VensaraError(std::move(message)) {}
    std::string textForm() const override { return "Bad state: " + message(); }
};

// A value of the wrong type or outside what the operation accepts.
class ArgumentError : public VensaraError {
public:
    explicit ArgumentError(std::string message)
        : VensaraError(std::move(message)) {}
    std::string textForm() const override { return "Invalid argument(s): " + message(); }
};

// The text a report shows after its prefix: the text form of our own errors, the plain message of others.
inline std::string textFormOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const VensaraError*>(&error)) {
        return own->textForm();
    }
    return error.what();
}

} // namespace vensara
