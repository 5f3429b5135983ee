/*
 * Connects three native plug-ins to the engine, giving each the registrar obtained under its own
 * name; the order of the calls is observable.
 */
#include "plugin_registrant.h"

#include "vensara_plugins.h"

namespace vensara::host {

void RegisterPluginLibraries(VeEngineRef engine) {
    file_selector_plugin_register(ve_engine_get_registrar_for_plugin(engine, VE_FILE_SELECTOR_PLUGIN));
    midi_devices_plugin_register(ve_engine_get_registrar_for_plugin(engine, VE_MIDI_DEVICES_PLUGIN));
    permissions_plugin_register(ve_engine_get_registrar_for_plugin(engine, VE_PERMISSIONS_PLUGIN));
}

} // namespace vensara::host
