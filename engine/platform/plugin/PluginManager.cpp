/*
 * Keeps two maps under the same names, factories and the instances they made. Loading looks among
 * the instances first and runs a factory only on a miss. The maps change apart from each other, so
 * dropping a factory leaves its living instance in place.
 */
#include "engine/platform/plugin/PluginManager.h"

#include "engine/base/Log.h"

namespace engine {
namespace plugin {

PluginManager::~PluginManager() { unloadAllPlugins(); }

void PluginManager::registerPlugin(const std::string& name, Factory factory) {
    if (!factory) {
        // An empty std::function throws when called, so it is not stored; registering one counts
        // as taking the name away.
        unregisterPlugin(name);
        return;
    }
    _factories[name] = std::move(factory);
}

void PluginManager::unregisterPlugin(const std::string& name) { _factories.erase(name); }

bool PluginManager::isRegistered(const std::string& name) const { return _factories.count(name) != 0; }

PluginProtocol* PluginManager::loadPlugin(const std::string& name) {
    if (PluginProtocol* loaded = getLoadedPlugin(name)) return loaded;
    auto factory = _factories.find(name);
    if (factory == _factories.end()) {
        logWarning("PluginManager: no plug-in named \"%s\" is available", name.c_str());
        return nullptr;
    }
    std::unique_ptr<PluginProtocol> plugin = factory->second();
    if (!plugin) {
        logError("PluginManager: the plug-in \"%s\" could not be made", name.c_str());
        return nullptr;
    }
    // Set after the factory returns, so the plug-in's constructor still sees an empty name.
    plugin->_pluginName = name;
    PluginProtocol* raw = plugin.get();
    _loaded[name] = std::move(plugin);
    logDebug("PluginManager: loaded plug-in \"%s\"", name.c_str());
    return raw;
}

PluginProtocol* PluginManager::getLoadedPlugin(const std::string& name) const {
    auto it = _loaded.find(name);
    return it == _loaded.end() ? nullptr : it->second.get();
}

void PluginManager::unloadPlugin(const std::string& name) {
    auto it = _loaded.find(name);
    if (it == _loaded.end()) return;
    // Taken out of the map first, so a destructor that asks the manager
    // about itself finds nothing.
    std::unique_ptr<PluginProtocol> plugin = std::move(it->second);
    // The name may be a reference to this entry's own key, as unloadAllPlugins passes it, so it
    // must not be read after the erase.
    _loaded.erase(it);
    plugin.reset();
}

// Asks for begin() afresh on each turn: a plug-in's destructor may unload others, which would
// leave a held iterator stale.
void PluginManager::unloadAllPlugins() {
    while (!_loaded.empty()) unloadPlugin(_loaded.begin()->first);
}

void PluginManager::logWrongKind(const std::string& name) {
    logWarning("PluginManager: the plug-in \"%s\" is not of the kind asked for", name.c_str());
}

}  // namespace plugin
}  // namespace engine
