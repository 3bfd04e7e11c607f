#include "engine/platform/plugin/PluginProtocol.h"

namespace engine {
namespace plugin {

PluginProtocol::~PluginProtocol() = default;

}  // namespace plugin
}  // namespace engine
