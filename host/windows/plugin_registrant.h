#pragma once

#include "vensara_embedding.h"

namespace vensara::host {

// The native plug-ins the application module expects: file selection, MIDI devices, permissions, in this
// order.
void RegisterPluginLibraries(VeEngineRef engine);

} // namespace vensara::host
