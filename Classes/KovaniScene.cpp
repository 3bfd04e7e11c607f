/*
 * Registers two bridge selectors for a named screen and takes them back when the screen goes. Both
 * are stored under the screen's name with the layer as target, and the destructor removes them by
 * the same name and target, so the name must not change in between. A user agent that arrives
 * through the second one ends in the profile, which is saved at once.
 */
#include "Classes/KovaniScene.h"

#include "Classes/UserProfile.h"

#include "engine/base/Log.h"
#include "services/bridge/NativeBridge.h"

KovaniScene* KovaniScene::createWithScreenName(const std::string& screenName) {
    return engine::create(new KovaniScene(), &KovaniScene::initWithScreenName, screenName);
}

bool KovaniScene::initWithScreenName(const std::string& screenName) {
    const bool built = Layer::init();
    setKeyboardEnabled(true);
    _screenName = screenName;

    auto* bridge = services::NativeBridge::getInstance();
    bridge->addSelector(
        _screenName, kRegisterDeviceSelector,
        [](engine::Node* target, const engine::ValueMap& data) {
            // The target comes back as a plain node, so the cast finds the screen again; another
            // kind of node gives null and the call is dropped.
            if (auto* screen = dynamic_cast<KovaniScene*>(target)) screen->registerDevice(target, data);
        },
        this);
    bridge->addSelector(
        _screenName, kSetUserAgentSelector,
        [](engine::Node* target, const engine::ValueMap& data) {
            if (auto* screen = dynamic_cast<KovaniScene*>(target)) screen->setUserAgent(target, data);
        },
        this);
    return built;
}

// Only this screen's registrations: a newer screen of the same name, built
// before this one goes (a replay's HUD, the main menu's title), keeps its own.
KovaniScene::~KovaniScene() { services::NativeBridge::getInstance()->removeSelectors(_screenName, this); }

void KovaniScene::registerDevice(engine::Node*, const engine::ValueMap&) {}

void KovaniScene::setUserAgent(engine::Node*, const engine::ValueMap& data) {
    auto it = data.find("user-agent");
    if (it == data.end()) return;
    const std::string agent = it->second.asString();
    if (agent.empty()) return;
    engine::log("My user agent no is: %s", agent.c_str());
    UserProfile* profile = UserProfile::getInstance();
    profile->setUserAgent(agent);
    profile->saveData();
}
