#pragma once
// The plug-in framework: the host (or the app's platform part) registers a
// factory per plug-in name; the game loads plug-ins by name and keeps the
// pointer. Each name is made once: loading it again hands out the same
// instance until it is unloaded. Main thread only.
#include "engine/base/Singleton.h"
#include "engine/platform/plugin/PluginProtocol.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {
namespace plugin {

class PluginManager : public Singleton<PluginManager> {
public:
    using Factory = std::function<std::unique_ptr<PluginProtocol>()>;

    using Singleton<PluginManager>::getInstance;
    // Unloads every plug-in and forgets every factory (host shutdown, tests).
    using Singleton<PluginManager>::destroyInstance;

    // Registers (or replaces) the factory for a name. A plug-in already
    // loaded under that name stays until it is unloaded.
    void registerPlugin(const std::string& name, Factory factory);
    void unregisterPlugin(const std::string& name);
    bool isRegistered(const std::string& name) const;

    // The plug-in of that name, made on first load. Null, with a log line,
    // when no factory is registered or the factory makes nothing.
    PluginProtocol* loadPlugin(const std::string& name);
    // loadPlugin, typed: null, with a log line, when the plug-in is of
    // another kind.
    template <class T>
    T* loadPluginAs(const std::string& name) {
        PluginProtocol* plugin = loadPlugin(name);
        if (!plugin) return nullptr;
        T* typed = dynamic_cast<T*>(plugin);
        if (!typed) logWrongKind(name);
        return typed;
    }
    // The loaded plug-in of that name, without loading it; null when none.
    PluginProtocol* getLoadedPlugin(const std::string& name) const;
    bool isLoaded(const std::string& name) const { return getLoadedPlugin(name) != nullptr; }

    // Destroys the loaded plug-in of that name (pointers to it go stale).
    void unloadPlugin(const std::string& name);
    void unloadAllPlugins();

private:
    friend class Singleton<PluginManager>;
    PluginManager() = default;
    ~PluginManager();
    static void logWrongKind(const std::string& name);

    std::map<std::string, Factory> _factories;
    std::map<std::string, std::unique_ptr<PluginProtocol>> _loaded;
};

}  // namespace plugin
}  // namespace engine
