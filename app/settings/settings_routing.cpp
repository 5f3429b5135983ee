/*
 * Settles which output counts as the main one and turns the default route into that device's first
 * outlet, leaving a route that differs from the default as it is.
 */
#include "settings_routing.h"

#include <algorithm>

namespace vensara {

const AudioDevice* mainDevice(const std::vector<AudioDevice>& outputs, const std::string& chosenId) {
    auto found =
        std::find_if(outputs.begin(), outputs.end(), [&](const AudioDevice& d) { return d.id == chosenId; });
    if (found == outputs.end()) {
        found =
            std::find_if(outputs.begin(), outputs.end(), [](const AudioDevice& d) { return d.isDefault; });
    }
    if (found == outputs.end()) {
        found = outputs.begin();
    }
    // Points into the caller's vector, so it must not outlive it.
    return found == outputs.end() ? nullptr : &*found;
}

AudioRoute whereItPlays(const AudioRoute& route, const AudioDevice* main) {
    if (route == AudioRoute{} && main != nullptr) {
        return {main->id, 0, 2};
    }
    return route;
}

} // namespace vensara
