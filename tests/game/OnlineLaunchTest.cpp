// Launch's online steps: the cookie file, the social session, the push
// plug-in with its ids callback, and the profile client started once.
#include "OnlineTestSupport.h"

#include "Classes/GameApplication.h"
#include "services/push/DesktopPushPlugin.h"
#include "zk/BuildSettings.h"

namespace {

using online::Arrival;
using services::DesktopPushPlugin;

// Launches the real application object against a scripted loopback server. The push plug-in's
// delay decides when the ids arrive, so a test can look at the state before and after the
// callback.
class OnlineLaunchTest : public online::OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        server = std::make_unique<online::ScriptedServer>();
        server->setScript([](const Arrival& a) {
            online::Reply r;
            // Matches paths such as /apps/<game id>/user, where an anonymous profile is created,
            // and leaves /apps/user with the default reply. The length test comes first because
            // size() - 5 would wrap round for a shorter path and make compare() throw.
            if (a.path.size() > 5 && a.path.compare(a.path.size() - 5, 5, "/user") == 0 && a.path != "/apps/user")
                r.body = R"({"status":"success","userId":"u-launch","userName":"Recruit 1"})";
            return r;
        });
        // The server picks a free port when it is constructed, so its address is known only from
        // here on.
        KovaniProfileManager::setBaseUrl(server->baseUrl());
    }
    void TearDown() override {
        // The application goes first, then the engine with its HTTP client, and the server last,
        // so the server outlives the client that talks to it.
        app.reset();
        OnlineTest::TearDown();
        server.reset();
    }

    DesktopPushPlugin* launchWithPush(float delay) {
        services::DesktopPushSettings settings;
        settings.delay = delay;
        // Registration has to come before launch, since launch looks the plug-in up by name and
        // carries on without one if it finds none.
        DesktopPushPlugin::registerPlugin(settings);
        app = std::make_unique<GameApplication>();
        EXPECT_TRUE(app->applicationDidFinishLaunching());
        // Gives null when launch loaded no plug-in of this type, so callers check the result
        // before using it.
        return dynamic_cast<DesktopPushPlugin*>(app->getPushPlugin());
    }

    std::unique_ptr<GameApplication> app;
    std::unique_ptr<online::ScriptedServer> server;
};

TEST_F(OnlineLaunchTest, LaunchSetsUpCookiesTheSessionAndThePushService) {
    DesktopPushPlugin* push = launchWithPush(0.5f);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(engine::HttpClient::getInstance()->getCookieFilename(), driver->writablePath() + "kovani.txt");
    ASSERT_NE(quorl::facebook::Session::getActiveSession(), nullptr);
    EXPECT_EQ(callsOfKind("start"), 1);

    EXPECT_TRUE(push->isInitialized());
    EXPECT_EQ(push->getAppId(), zk::settings::pushAppId);
    EXPECT_EQ(push->getSenderId(), zk::settings::pushSenderId);
    EXPECT_TRUE(push->getAutoRegister());
    EXPECT_EQ(push->getTags(), (std::map<std::string, std::string>{{"publisher", "tolvex"}}));
    // No frame has run since launch, so the request for the ids is still waiting out its 0.5
    // second delay.
    EXPECT_EQ(push->getPendingRequests(), 1);
    EXPECT_EQ(KovaniProfileManager::getGameID(), zk::settings::profileGameId);

    // Notifications reach the application's handler.
    EXPECT_TRUE(push->deliverNotification("Double coins", "{\"x\":1}", true));
    EXPECT_TRUE(driver->hasLog("message: Double coins"));
    EXPECT_TRUE(driver->hasLog("additionalData: {\"x\":1}"));
}

TEST_F(OnlineLaunchTest, PushIdsStartTheProfileClientOnceWithTheIds) {
    DesktopPushPlugin* push = launchWithPush(0.5f);
    ASSERT_NE(push, nullptr);
    // Half of the 0.5 second delay: the ids are still on their way, and the profile client must
    // not exist yet.
    driver->advance(0.25f);
    EXPECT_FALSE(KovaniProfileManager::hasInstance());
    EXPECT_FALSE(KovaniProfileManager::isKovaniInitialized());

    ASSERT_TRUE(waitFor([] { return KovaniProfileManager::hasInstance(); }));
    // The instance appears before its exchanges are over; settling lets the server's reply with
    // the user id reach the profile.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(KovaniProfileManager::isKovaniInitialized());
    EXPECT_EQ(driver->countLog("Initializing kovani after push refresh time out..."), 1);
    UserProfile* profile = UserProfile::getInstance();
    EXPECT_EQ(profile->getPushId(), push->userId());
    EXPECT_EQ(profile->getPushRegId(), push->registrationId());
    EXPECT_EQ(profile->getID(), "u-launch");
    const std::string stored = engine::UserDefault::getInstance()->getStringForKey("UserProfile", "");
    // The ids must also be in the saved profile text, not just in the object in memory.
    EXPECT_NE(stored.find(push->userId()), std::string::npos);

    // The anonymous profile went out with the device's ids.
    const auto created = server->arrivalsAt("/apps/" + std::string(zk::settings::profileGameId) + "/user");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].params.find("pushId")->second, push->userId());
    EXPECT_EQ(created[0].params.find("pushRegId")->second, push->registrationId());

    // A second ids callback stores the ids but starts nothing new.
    GameApplication::pushIdsAvailable("other-user", "other-reg");
    ASSERT_TRUE(settle());
    EXPECT_EQ(driver->countLog("Initializing kovani after push refresh time out..."), 1);
    // arrivalsAt() compares whole paths, so this counts logins alone: the one from the first start
    // and none from the second callback.
    EXPECT_EQ(server->arrivalsAt("/apps/user/login").size(), 1u);
    EXPECT_EQ(profile->getPushId(), "other-user");
}

// The flag and the instance are set up by hand to stand for a client that is already running. The
// ids callback must then leave out its start-up log line and send no request, yet still save both
// ids.
TEST_F(OnlineLaunchTest, PushIdsAfterTheClientWasStartedElsewhereOnlyStoreTheIds) {
    DesktopPushPlugin* push = launchWithPush(0.5f);
    ASSERT_NE(push, nullptr);
    // Someone else (the title screen's time-out) started the client first.
    KovaniProfileManager::setKovaniInitialized(true);
    KovaniProfileManager::getInstance();
    ASSERT_TRUE(settle());
    // Forgets the requests made by the manual start, so that any arrival seen later would come
    // from the ids callback.
    server->clear();

    // No pending request means that the plug-in has delivered its ids, so the checks below look at
    // the state after the callback.
    ASSERT_TRUE(waitFor([&] { return push->getPendingRequests() == 0; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(driver->countLog("Initializing kovani after push refresh time out..."), 0);
    EXPECT_TRUE(server->arrivals().empty());
    EXPECT_EQ(UserProfile::getInstance()->getPushId(), push->userId());
    const std::string stored = engine::UserDefault::getInstance()->getStringForKey("UserProfile", "");
    EXPECT_NE(stored.find(push->registrationId()), std::string::npos);
}

TEST_F(OnlineLaunchTest, LaunchWithoutAPushPluginStillSucceeds) {
    app = std::make_unique<GameApplication>();
    EXPECT_TRUE(app->applicationDidFinishLaunching());
    EXPECT_EQ(app->getPushPlugin(), nullptr);
    EXPECT_TRUE(driver->hasLog("no plug-in named \"OneSignalPush\""));
    // Four times the delay used in the other tests. With no plug-in there is no ids callback, so
    // the client stays unstarted.
    driver->advance(2.0f);
    EXPECT_FALSE(KovaniProfileManager::hasInstance());
}

}  // namespace
