#pragma once
// The base of every plug-in the framework loads: it knows the name it was
// loaded under. The framework owns loaded plug-ins; callers keep raw pointers
// and never delete them.
#include <string>

namespace engine {
namespace plugin {

class PluginProtocol {
public:
    virtual ~PluginProtocol();

    // The name the plug-in was loaded under ("" until loaded).
    const std::string& getPluginName() const { return _pluginName; }
    // A version text for log lines; plug-ins override it when they have one.
    virtual std::string getPluginVersion() const { return ""; }

private:
    friend class PluginManager;
    std::string _pluginName;
};

}  // namespace plugin
}  // namespace engine
