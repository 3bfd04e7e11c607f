#pragma once
// Base of the screens that talk to the app's platform part. A named screen
// registers two bridge selectors under its name while it lives (the app hands
// the device's web user agent over through one of them) and has Back-key
// handling switched on, so derived screens only react in onKeyReleased.
#include "engine/base/Value.h"
#include "engine/scene/Layer.h"

#include <string>

class KovaniScene : public engine::Layer {
public:
    // A bare named screen (derived screens have their own factories).
    static KovaniScene* createWithScreenName(const std::string& screenName);
    // Removes the bridge selectors this screen registered under the group
    // named like it (the empty name for a screen built without one); another
    // screen of the same name keeps its own.
    ~KovaniScene() override;

    // Called first by each derived screen when it is built: builds the
    // layer, enables the Back key, stores the name and registers
    // "registerDevice" and "setUserAgent" under the group named like the
    // screen, with this layer as target. The registrations are made whatever
    // the layer build gave; its result is returned.
    virtual bool initWithScreenName(const std::string& screenName);

    // Bridge selectors: the target layer and the call's parameters.
    void registerDevice(engine::Node* node, const engine::ValueMap& data);
    // Stores a non-empty "user-agent" in the profile and saves it.
    void setUserAgent(engine::Node* node, const engine::ValueMap& data);

    const std::string& getScreenName() const { return _screenName; }

    static constexpr const char* kRegisterDeviceSelector = "registerDevice";
    static constexpr const char* kSetUserAgentSelector = "setUserAgent";

protected:
    KovaniScene() = default;

    std::string _screenName;
};
