#pragma once
// The push plug-in of the desktop and of tests. The device's ids are made
// once and kept in the player data folder, so every run reports the same
// ids; they are reported a short delay after they are asked for, on the
// engine scheduler (frames, never a thread). Notifications are delivered by
// the host or a test through deliverNotification.
#include "engine/platform/plugin/ProtocolPush.h"

#include <map>
#include <string>

namespace engine {
class Scheduler;
}

namespace services {

struct DesktopPushSettings {
    // Seconds between requestIds and its callback.
    float delay = 1.0f;
    // The ids file; a relative name is taken inside the writable folder.
    std::string idsFile = "push_ids.json";
};

class DesktopPushPlugin : public engine::plugin::ProtocolPush {
public:
    // With no scheduler given, the director's scheduler runs the delay.
    explicit DesktopPushPlugin(DesktopPushSettings settings = DesktopPushSettings(),
                               engine::Scheduler* scheduler = nullptr);
    ~DesktopPushPlugin() override;

    void initialize(const std::string& appId, const std::string& senderId, NotificationHandler handler,
                    bool autoRegister) override;
    void sendTag(const std::string& key, const std::string& value) override;
    void requestIds(IdsCallback callback) override;
    std::string getPluginVersion() const override { return "desktop-1"; }

    // Hands a notification to the handler given to initialize (nothing
    // before that). False when there is no handler.
    bool deliverNotification(const std::string& message, const std::string& additionalData, bool isActive);

    // The ids this device reports: read from the ids file, or made and
    // stored there on first use. A file that cannot be read as ids is moved
    // aside (never deleted) and new ids are made; when the file cannot be
    // written the ids hold for this run only (logged).
    const std::string& userId();
    const std::string& registrationId();

    bool isInitialized() const { return _initialized; }
    const std::string& getAppId() const { return _appId; }
    const std::string& getSenderId() const { return _senderId; }
    bool getAutoRegister() const { return _autoRegister; }
    const std::map<std::string, std::string>& getTags() const { return _tags; }
    // Ids requests made and not yet answered.
    int getPendingRequests() const { return _pending; }
    const DesktopPushSettings& settings() const { return _settings; }

    // Registers this plug-in under "OneSignalPush" with the plug-in framework.
    static void registerPlugin(DesktopPushSettings settings = DesktopPushSettings());

    // A random version-4 UUID text (36 characters, lower-case hex).
    static std::string makeUserId();
    // A random registration token ("desktop:" and 64 hex digits).
    static std::string makeRegistrationId();

private:
    engine::Scheduler* scheduler() const;
    void loadIds();
    std::string idsPath() const;

    DesktopPushSettings _settings;
    engine::Scheduler* _scheduler;  // not owned; null: the director's
    bool _initialized = false;
    std::string _appId;
    std::string _senderId;
    bool _autoRegister = false;
    NotificationHandler _handler;
    std::map<std::string, std::string> _tags;
    bool _idsLoaded = false;
    std::string _userId;
    std::string _registrationId;
    int _pending = 0;
    unsigned long _nextKey = 0;
};

}  // namespace services
