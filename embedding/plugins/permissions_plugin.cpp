// The permissions plug-in. Windows asks no permission of the application for what it does (files, audio and
// MIDI devices), and the module asks this plug-in for nothing beyond its registration.

#include "vensara_plugins.h"

extern "C" VE_PLUGIN_EXPORT void permissions_plugin_register(VePluginRegistrarRef) {}
