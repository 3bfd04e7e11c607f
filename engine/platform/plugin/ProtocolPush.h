#pragma once
// A push-notification plug-in: set up with the push service's ids and a
// notification handler, tagged, and asked for the device's push ids. Its
// callbacks run on the main thread.
#include "engine/platform/plugin/PluginProtocol.h"

#include <functional>
#include <string>

namespace engine {
namespace plugin {

class ProtocolPush : public PluginProtocol {
public:
    // A notification arrived: its message, its additional data (JSON text)
    // and whether the app was in the foreground.
    using NotificationHandler =
        std::function<void(const std::string& message, const std::string& additionalData, bool isActive)>;
    // The device is known to the push service: its user id and its
    // registration id (either may be empty while the service has none).
    using IdsCallback = std::function<void(const std::string& userId, const std::string& registrationId)>;

    // The push service's application id, the sender project number, the
    // handler for notifications, and whether the device registers at once.
    virtual void initialize(const std::string& appId, const std::string& senderId, NotificationHandler handler,
                            bool autoRegister) = 0;
    // Tags the device for the push service's targeting.
    virtual void sendTag(const std::string& key, const std::string& value) = 0;
    // Asks for the device's ids; the callback runs once, later.
    virtual void requestIds(IdsCallback callback) = 0;
};

// The name the game loads its push plug-in under.
inline constexpr const char kPushPluginName[] = "OneSignalPush";

}  // namespace plugin
}  // namespace engine
