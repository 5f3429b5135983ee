#pragma once

// The registration functions of the native plug-ins, each exported by its own library, and the names under
// which the engine hands out their registrars.

#include "vensara_embedding.h"

#ifdef _WIN32
#ifdef VE_BUILDING_PLUGIN
#define VE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define VE_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define VE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#define VE_FILE_SELECTOR_PLUGIN "file_selector"
#define VE_MIDI_DEVICES_PLUGIN "midi_devices"
#define VE_PERMISSIONS_PLUGIN "permissions"

#ifdef __cplusplus
extern "C" {
#endif

VE_PLUGIN_EXPORT void file_selector_plugin_register(VePluginRegistrarRef registrar);
VE_PLUGIN_EXPORT void midi_devices_plugin_register(VePluginRegistrarRef registrar);
VE_PLUGIN_EXPORT void permissions_plugin_register(VePluginRegistrarRef registrar);

// A plug-in's table of functions for the application module (the file selector's is a VeFileSelector). The
// table must outlive the engine.
VE_EXPORT void ve_plugin_registrar_publish(VePluginRegistrarRef registrar, const void* functions);
// The table published under the plug-in's name for the running engine; null before its registration.
VE_EXPORT const void* ve_plugin_functions(const char* plugin_name);

#ifdef __cplusplus
}
#endif
