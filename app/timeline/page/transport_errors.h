#pragma once

#include "errors.h"

#include <exception>
#include <string>

namespace vensara {

// The text a report shows after its prefix: the text form of our own errors, the plain message of others.
inline std::string textFormOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const VensaraError*>(&error)) {
        return own->textForm();
    }
    return error.what();
}

} // namespace vensara
