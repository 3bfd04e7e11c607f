#pragma once
// The native message bridge between the game and the app's platform part.
//
// The game sends named messages with a dictionary of parameters. The app
// part answers by calling selectors that screens register under a group
// name together with a handler and the layer that owns it. A call goes to
// the earliest registration of that selector still in place, with its
// parameters turned into texts, and runs as an action of the target layer at
// the next frame. Calls to selectors that nobody registered are dropped.
//
// The host installs the implementation (the in-process app side on the
// desktop and in tests); game code only sees this interface.
#include "engine/base/Value.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Node;
}

namespace services {

// A selector handler: the target layer it was registered with, and the
// call's parameters (scalar values as texts; empty when the call had none).
using BridgeHandler = std::function<void(engine::Node* target, const engine::ValueMap& params)>;

class NativeBridge {
public:
    virtual ~NativeBridge() = default;

    // Sends a message to the app part.
    virtual void send(const std::string& message, const engine::ValueMap& params) = 0;
    void send(const std::string& message) { send(message, engine::ValueMap{}); }

    // Registers a selector under a group. The target is not retained: the
    // layer that owns the registration removes its group before it goes.
    // A registration without a target or handler is refused (logged).
    virtual void addSelector(const std::string& group, const std::string& selector, BridgeHandler handler,
                             engine::Node* target) = 0;
    // Removes every selector registered under the group.
    virtual void removeGroup(const std::string& group) = 0;

    // The installed bridge. Until the host installs one, an in-process app
    // side (services/bridge/InProcessBridge.h) is made on first use. Not an
    // engine::Singleton, which makes its own class: this is an interface
    // whose app side the host installs.
    static NativeBridge* getInstance();
    // Installs a bridge (null goes back to making the default on next use).
    static void setInstance(std::unique_ptr<NativeBridge> bridge);
    // Drops the installed bridge (tests start from a fresh one).
    static void destroyInstance() { setInstance(nullptr); }
};

}  // namespace services
