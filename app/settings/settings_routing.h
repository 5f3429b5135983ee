// Where each sound source plays, as the routing matrix of the settings dialog marks it.
#pragma once

#include "audio_engine.h"
#include "routing.h"

#include <string>
#include <vector>

namespace vensara {

// The main output among the controller's outputs: the chosen one, else the first that is the system
// default, else the first; none for an empty list.
const AudioDevice* mainDevice(const std::vector<AudioDevice>& outputs, const std::string& chosenId);

// Where a source with that route plays: the route itself, except that the default route plays on the main
// device's first outlet while there is one.
AudioRoute whereItPlays(const AudioRoute& route, const AudioDevice* main);

} // namespace vensara
