// The director's notification node drawn over every scene, and the desktop
// phone's notices, visits to other apps and advertisement views.
#include "engine/actions/ActionInterval.h"
#include "engine/app/Application.h"
#include "engine/scene/Layer.h"
#include "services/bridge/InProcessBridge.h"
#include "services/phone/SimulatedPhone.h"
#include "services/social/SimulatedSocialNetwork.h"
#include "tests/render/RenderSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rendertest;

namespace {

const Color4B kRed{200, 30, 30, 255};
const Color4B kBlue{30, 30, 200, 255};

TEST(NotificationNode, IsDrawnOverEverySceneUntilRemoved) {
    Stage stage;
    Sprite* red = solidSprite(200, 100, kRed);
    red->setPosition(100, 50);
    stage.scene->addChild(red);
    Sprite* badge = solidSprite(20, 20, kBlue);
    badge->setPosition(10, 10);
    // The badge is never added to the scene, so only the director can be drawing it.
    stage.driver->director()->setNotificationNode(badge);
    stage.frame();
    EXPECT_TRUE(near(stage.atDesign(10, 10), kBlue));
    EXPECT_TRUE(near(stage.atDesign(100, 50), kRed));

    // Its actions run, and a new scene does not take it away.
    badge->runAction(MoveTo::create(0.5f, Vec2(150, 50)));
    Scene* next = Scene::create();
    // The new scene has the same red background, so any blue seen afterwards must come from the
    // badge.
    Sprite* other = solidSprite(200, 100, kRed);
    other->setPosition(100, 50);
    next->addChild(other);
    stage.driver->director()->replaceScene(next);
    // One second is longer than the half-second move, so the badge has arrived. Red at its old
    // place shows that it really moved.
    stage.driver->advance(1);
    EXPECT_TRUE(near(stage.atDesign(150, 50), kBlue));
    EXPECT_TRUE(near(stage.atDesign(10, 10), kRed));

    stage.driver->director()->setNotificationNode(nullptr);
    stage.frame();
    EXPECT_TRUE(near(stage.atDesign(150, 50), kRed));
}

// Records what the phone does to the app.
class RecordingApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { events.push_back("background"); }
    void applicationWillEnterForeground() override { events.push_back("foreground"); }
    std::vector<std::string> events;
};

class PhoneTest : public ::testing::Test {
protected:
    // Sprites are placed in 1920 by 1080 design units, but the target has 480 by 270 pixels: four
    // units to a pixel. Positions read with stage.at are in pixels.
    PhoneTest() : stage(Size(1920, 1080), Size(480, 270)) {
        Sprite* red = solidSprite(1920, 1080, kRed);
        red->setPosition(960, 540);
        stage.scene->addChild(red);
        // The times have to be set before the network is built from these settings. Later changes
        // in the tests go through network->settings().
        settings.away = 1.0f;
        settings.adLength = 2.0f;
        network = std::make_unique<services::SimulatedSocialNetwork>(settings);
        phone = std::make_unique<services::SimulatedPhone>(&bridge, network.get());
        // A screen's selectors, to see what the app calls.
        target = Node::create();
        stage.scene->addChild(target);
        for (const char* selector : {"awardPointsForAdView", "handleTwitterFollow"}) {
            const std::string name = selector;
            // The name is captured by value because the handler runs long after the loop variable
            // is gone.
            bridge.addSelector("S", name, [this, name](Node*, const ValueMap& p) { calls.push_back({name, p}); }, target);
        }
    }
    // Frames with the phone's clock running beside them, as the hosts run them.
    void run(float seconds) {
        // Adding a half rounds to the nearest frame, so a product just under a whole number does
        // not lose one: 0.1 seconds gives 6 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            // One test destroys the phone and keeps running frames.
            if (phone) phone->update(TestDriver::kFrameTime);
            stage.frame();
        }
    }
    int darkPixelsInTopBand() const {
        int n = 0;
        // Samples every fourth pixel of one row, 120 in all. The red background has 200 in its red
        // channel and is not counted, so what counts is the notice drawn over it.
        for (int x = 0; x < 480; x += 4) n += stage.at(x, 30).r < 60 ? 1 : 0;
        return n;
    }

    Stage stage;
    services::SimulatedSocialSettings settings;
    services::InProcessBridge bridge;
    std::unique_ptr<services::SimulatedSocialNetwork> network;
    // Declared after the bridge and the network, whose pointers it is given, so that it is
    // destroyed before them.
    std::unique_ptr<services::SimulatedPhone> phone;
    Node* target = nullptr;
    std::vector<std::pair<std::string, ValueMap>> calls;
};

TEST_F(PhoneTest, AShownMessageIsDrawnOverTheGameForAFewSeconds) {
    // Starting from zero dark pixels makes sure that the later count comes from the notice.
    run(0.1f);
    EXPECT_EQ(darkPixelsInTopBand(), 0);
    bridge.send("showMessage", ValueMap{{"message", Value("Please wait 90 more seconds...")}});
    run(0.1f);
    EXPECT_EQ(phone->currentNotice(), "Please wait 90 more seconds...");
    EXPECT_GT(darkPixelsInTopBand(), 20);
    run(4);
    EXPECT_EQ(phone->currentNotice(), "");
    EXPECT_EQ(darkPixelsInTopBand(), 0);
}

TEST_F(PhoneTest, OpeningAnAddressLeavesTheGameAndComesBack) {
    RecordingApp app;
    network->settings().likeOnVisit = true;
    EXPECT_TRUE(Application::openURL("https://social.example.com/zarketaassault"));
    // The phone counts as away from the call on, before the app hears of it. With a visit of 1
    // second, the app has no event at 0.3 seconds, is in the background by 0.8 and is back by 2.0.
    EXPECT_TRUE(phone->isAway());
    run(0.3f);
    EXPECT_TRUE(app.events.empty());  // the notice shows first
    run(0.5f);
    EXPECT_EQ(app.events, std::vector<std::string>{"background"});
    run(1.2f);
    EXPECT_EQ(app.events, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_FALSE(phone->isAway());
    EXPECT_EQ(network->getBrowsed(), std::vector<std::string>{"https://social.example.com/zarketaassault"});
    EXPECT_TRUE(network->settings().likesPage);

    // The second visit takes the same way out and back, and 2.5 seconds cover both the notice and
    // the visit. Two more events make four.
    bridge.send("openTwitterFanPage");
    run(2.5f);
    EXPECT_EQ(app.events.size(), 4u);
}

TEST_F(PhoneTest, TheFollowCheckAnswersWithTheNetworksSetting) {
    using Follow = services::SimulatedSocialSettings::Follow;
    const std::pair<Follow, const char*> cases[] = {{Follow::Yes, "true"}, {Follow::No, "false"}, {Follow::Missing, ""}};
    for (const auto& [follows, text] : cases) {
        // Emptied for each setting, so that exactly one answer per question can be checked.
        calls.clear();
        network->settings().follows = follows;
        bridge.send("checkForTwitterFollow");
        run(0.1f);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, "handleTwitterFollow");
        auto it = calls[0].second.find("following");
        EXPECT_EQ(it == calls[0].second.end() ? "" : it->second.asString(), text);
        // Tells an absent key from an empty text, which the line above would treat alike. With
        // Missing, the answer still arrives but has no "following" entry.
        EXPECT_EQ(it == calls[0].second.end(), follows == Follow::Missing);
    }
}

TEST_F(PhoneTest, AnInterstitialIsAnAdvertisementViewReportedWhenItEnds) {
    bridge.send("showInterstitial");
    EXPECT_TRUE(phone->isShowingAd());
    // The view lasts 2 seconds: nothing is reported at 1.5, and the award has come by 2.5.
    run(1.5f);
    EXPECT_TRUE(calls.empty());
    run(1.0f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "awardPointsForAdView");
    // Starting a view directly ends in the same report as asking through the bridge.
    phone->playAdView();
    run(2.5f);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PhoneTest, GoingAwayTakesItsAnswersBack) {
    phone.reset();
    bridge.send("showInterstitial");
    bridge.send("checkForTwitterFollow");  // the bridge's own answer again
    EXPECT_FALSE(Application::openURL("https://example.com/"));
    // Longer than an advertisement view, so an award still on its way would show up. The single
    // call left is the bridge's answer to the follow check.
    run(3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "handleTwitterFollow");
}

}  // namespace
