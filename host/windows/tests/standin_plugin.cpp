// A stand-in native plug-in; VENSARA_STANDIN_PLUGIN names the one this library plays.

#include "standin_log.h"
#include "vensara_plugins.h"

#include <cstdio>
#include <string>

#define VENSARA_REGISTER_FUNCTION(name) name##_plugin_register
#define VENSARA_REGISTER(name) VENSARA_REGISTER_FUNCTION(name)

extern "C" VE_PLUGIN_EXPORT void VENSARA_REGISTER(VENSARA_STANDIN_PLUGIN)(VePluginRegistrarRef registrar) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(registrar));
    standInLog(std::string("register ") + VENSARA_STANDIN_PLUGIN_NAME + " " + address);
}
