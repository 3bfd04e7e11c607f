/*
 * Holds the single listener and the single owned network behind the interface's static functions.
 * Replacing the network leaves the listener set.
 */
#include "services/social/SocialNetwork.h"

#include "services/social/SimulatedSocialNetwork.h"

namespace services {

namespace {

SocialNetworkListener* g_listener = nullptr;

// A function-local static is built on first call, so other static initializers may use it.
std::unique_ptr<SocialNetwork>& instance() {
    static std::unique_ptr<SocialNetwork> network;
    return network;
}

}  // namespace

void SocialNetwork::setListener(SocialNetworkListener* listener) { g_listener = listener; }

SocialNetworkListener* SocialNetwork::getListener() { return g_listener; }

SocialNetwork* SocialNetwork::getInstance() {
    if (!instance()) instance() = std::make_unique<SimulatedSocialNetwork>();
    return instance().get();
}

// The network installed before is destroyed here.
void SocialNetwork::setInstance(std::unique_ptr<SocialNetwork> network) { instance() = std::move(network); }

}  // namespace services
