// The MIDI-devices plug-in. The application module lists and opens MIDI ports itself (winmm); it asks this
// plug-in for nothing beyond its registration.

#include "vensara_plugins.h"

extern "C" VE_PLUGIN_EXPORT void midi_devices_plugin_register(VePluginRegistrarRef) {}
