#pragma once
// The application object the host calls when the app has launched, goes to
// the background and comes back to the foreground.
#include "engine/app/Application.h"
#include "engine/base/RefPtr.h"

#include <string>

class StoreEventHandler;

namespace engine {
namespace plugin {
class ProtocolPush;
}
}  // namespace engine

class GameApplication : public engine::Application {
public:
    GameApplication();
    ~GameApplication() override;

    // Fixes the display (1920 x 1080 design, exact fit), applies the stored
    // sound setting, runs the splash screen as the first scene and starts the
    // services; returns true.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop and pauses the music.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop, resumes the music, raises "APP_RESUMED_EVENT".
    void applicationWillEnterForeground() override;

    // Starts the inventory service: the secret, the catalogue, then the handler.
    void initializeStorePlugin();

    // The push service's notification handler: logs the message and its data.
    static void HandleReceivedNotification(const std::string& message, const std::string& additionalData,
                                           bool isActive);

    // The push service knows the device: both ids go into the profile, and
    // the profile service client is started unless something already did.
    static void pushIdsAvailable(const std::string& userId, const std::string& registrationId);

    // The push plug-in loaded at launch (null when the platform has none).
    engine::plugin::ProtocolPush* getPushPlugin() const { return _pushPlugin; }

    static constexpr float kDesignWidth = 1920;
    static constexpr float kDesignHeight = 1080;
    static constexpr const char* kViewName = "Zarketa";
    static constexpr const char* kAppResumedEvent = "APP_RESUMED_EVENT";
    static constexpr const char* kSoundKey = "sound";
    static constexpr const char* kCookieFile = "kovani.txt";

private:
    engine::RefPtr<StoreEventHandler> _storeEventHandler;
    engine::plugin::ProtocolPush* _pushPlugin = nullptr;  // owned by the plug-in framework
};
