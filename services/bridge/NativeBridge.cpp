#include "services/bridge/NativeBridge.h"

#include "services/bridge/InProcessBridge.h"

namespace services {

namespace {
std::unique_ptr<NativeBridge>& installed() {
    static std::unique_ptr<NativeBridge> bridge;
    return bridge;
}
}  // namespace

NativeBridge* NativeBridge::getInstance() {
    auto& bridge = installed();
    if (!bridge) bridge = std::make_unique<InProcessBridge>();
    return bridge.get();
}

void NativeBridge::setInstance(std::unique_ptr<NativeBridge> bridge) {
    // Swap first so that a destructor reaching getInstance() sees the new one.
    std::unique_ptr<NativeBridge> old = std::move(installed());
    installed() = std::move(bridge);
    old.reset();
}

}  // namespace services
