// The message bridge: registration order, dropped calls, group removal,
// delivery as an action at the next frame, texts, and the in-process app side.
#include "engine/app/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestDriver.h"
#include "services/bridge/InProcessBridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using services::InProcessBridge;

// Puts two layers in a running scene with a bridge beside them. Tests register recorder handlers,
// send or call a message, step the driver and then look at calls, since handlers run only in a
// later frame. The scene and layer pointers own nothing.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<engine::TestDriver>();
        scene = engine::Scene::create();
        first = engine::Layer::create();
        second = engine::Layer::create();
        scene->addChild(first);
        scene->addChild(second);
        driver->director()->runWithScene(scene);
        driver->step(1);
        bridge = std::make_unique<InProcessBridge>();
    }

    // The bridge goes first, while the layers its handlers point at still exist. A test may have
    // dropped the bridge already, as resetting an empty pointer does nothing.
    void TearDown() override {
        bridge.reset();
        driver.reset();
    }

    // A handler that records which layer got which call.
    services::BridgeHandler recorder(const std::string& who) {
        // The name is copied but the fixture is captured by pointer, so a handler must not run
        // once the fixture is gone. The record keeps its own copy of params for checks after the
        // step.
        return [this, who](engine::Node* target, const ValueMap& params) {
            calls.push_back(Call{who, target, params});
        };
    }

    struct Call {
        std::string who;
        engine::Node* target;
        ValueMap params;
    };

    std::unique_ptr<engine::TestDriver> driver;
    std::unique_ptr<InProcessBridge> bridge;
    engine::Scene* scene = nullptr;
    engine::Layer* first = nullptr;
    engine::Layer* second = nullptr;
    std::vector<Call> calls;
};

// Two groups hold the same selector, and a call reaches one handler only. The order goes from
// Title, Intermediate to Intermediate alone, then to Intermediate, Title: a name registered again
// does not get its old place back.
TEST_F(BridgeTest, EarliestRegistrationStillInPlaceGetsTheCall) {
    bridge->addSelector("TitleScene", "setUserAgent", recorder("title"), first);
    bridge->addSelector("IntermediateScene", "setUserAgent", recorder("loadout"), second);

    ASSERT_TRUE(bridge->call("setUserAgent", ValueMap{{"user-agent", Value("UA")}}));
    driver->step(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, "title");
    EXPECT_EQ(calls[0].target, first);

    bridge->removeGroup("TitleScene");
    ASSERT_TRUE(bridge->call("setUserAgent"));
    driver->step(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].who, "loadout");
    EXPECT_EQ(calls[1].target, second);

    // A later registration under the removed name comes after the survivor.
    bridge->addSelector("TitleScene", "setUserAgent", recorder("title again"), first);
    bridge->call("setUserAgent");
    driver->step(1);
    EXPECT_EQ(calls.back().who, "loadout");
}

TEST_F(BridgeTest, CallToAnUnregisteredSelectorIsDropped) {
    bridge->addSelector("PointsSceneSelectors1", "awardPointsForAdView", recorder("points"), first);
    // The return value tells at once that no handler was found, and the name is left in the log.
    // The extra frames would show a delivery that came late.
    EXPECT_FALSE(bridge->call("handleTwitterFollow", ValueMap{{"following", Value("true")}}));
    driver->step(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(driver->hasLog("handleTwitterFollow"));
}

TEST_F(BridgeTest, RemovingAGroupRemovesAllItsSelectorsAndNoOthers) {
    bridge->addSelector("HUD", "registerDevice", recorder("hud"), first);
    bridge->addSelector("HUD", "setUserAgent", recorder("hud"), first);
    bridge->addSelector("StoreScene", "registerDevice", recorder("store"), second);
    // HUD was first for registerDevice, so its removal must both leave setUserAgent without a
    // handler and let registerDevice pass to StoreScene.
    bridge->removeGroup("HUD");
    EXPECT_FALSE(bridge->call("setUserAgent"));
    EXPECT_TRUE(bridge->call("registerDevice"));
    driver->step(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, "store");
    // Removing a group that holds nothing (the empty name) changes nothing.
    bridge->removeGroup("");
    EXPECT_EQ(bridge->selectors().size(), 1u);
}

TEST_F(BridgeTest, HandlerRunsAsAnActionOfItsLayerAtTheNextFrame) {
    bridge->addSelector("TitleScene", "setUserAgent", recorder("title"), first);
    bridge->call("setUserAgent");
    EXPECT_TRUE(calls.empty());  // not inside the call
    // The call is queued as an action on the target layer, so the count is 1 until the frame that
    // runs the handler and 0 after it.
    EXPECT_EQ(first->getNumberOfRunningActions(), 1u);
    driver->step(1);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(first->getNumberOfRunningActions(), 0u);

    // A paused layer holds the call until it resumes, as its other actions.
    first->pause();
    bridge->call("setUserAgent");
    driver->step(2);
    EXPECT_EQ(calls.size(), 1u);
    first->resume();
    driver->step(1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(BridgeTest, LayerRemovedBeforeTheNextFrameNeverRunsTheCall) {
    bridge->addSelector("StoreScene", "setUserAgent", recorder("store"), second);
    // The waiting call sits on the layer, so taking the layer out of the scene before the frame
    // must take the call with it.
    bridge->call("setUserAgent");
    bridge->removeGroup("StoreScene");
    second->removeFromParent();  // cleanup stops its actions
    driver->step(2);
    EXPECT_TRUE(calls.empty());
}

// A screen left covered below a newer one may never be uncovered: its calls
// still run at the next frame, unless its registration goes before then.
TEST_F(BridgeTest, LayerOfACoveredSceneRunsTheCallAtTheNextFrameWhileStillRegistered) {
    // A covered layer is not running, so an action on it would wait, as with the paused layer
    // above. The call must reach it at the next frame all the same, and only if the registration
    // is still there: removing the group in between cancels it.
    bridge->addSelector("TitleScene", "setUserAgent", recorder("covered title"), first);
    driver->director()->pushScene(engine::Scene::create());
    driver->step(1);
    ASSERT_FALSE(first->isRunning());

    ASSERT_TRUE(bridge->call("setUserAgent", ValueMap{{"user-agent", Value("UA")}}));
    EXPECT_TRUE(calls.empty());  // not inside the call
    driver->step(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, "covered title");
    EXPECT_EQ(calls[0].target, first);
    EXPECT_EQ(calls[0].params.at("user-agent").asString(), "UA");

    bridge->call("setUserAgent");
    bridge->removeGroup("TitleScene");
    driver->step(2);
    EXPECT_EQ(calls.size(), 1u) << "the registration went before the next frame";

    // A reply posted by the app side arrives the same way.
    bridge->addSelector("TitleScene", "setUserAgent", recorder("covered title"), first);
    // The app side answers this with a setUserAgent call, which is why the group is registered
    // again after its removal above. The count goes from 1 to 2.
    bridge->send("fetchUserAgent");
    driver->step(3);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].params.at("user-agent").asString(), InProcessBridge::kDesktopUserAgent);
}

TEST_F(BridgeTest, CallWaitingForACoveredLayerNeverReachesABridgeThatIsGone) {
    bridge->addSelector("TitleScene", "setUserAgent", recorder("covered title"), first);
    driver->director()->pushScene(engine::Scene::create());
    driver->step(1);
    bridge->call("setUserAgent");
    // The call is still waiting when the bridge is destroyed, so it has to lapse without looking
    // up its registration in a bridge that no longer exists.
    bridge.reset();
    driver->step(2);
    EXPECT_TRUE(calls.empty());
}

// Scalars become text: 0.5 arrives as 0.5000000, with seven decimals, and a null value stays in
// the map as an empty text instead of being left out. A nested map stays a map, but the values in
// it follow the same rule, so the number 3 arrives as the text 3.
TEST_F(BridgeTest, ParametersArriveAsTexts) {
    bridge->addSelector("PointsSceneSelectors2", "handleTwitterFollow", recorder("points"), first);
    ValueMap nested{{"n", Value(3)}};
    bridge->call("handleTwitterFollow",
                 ValueMap{{"following", Value(true)}, {"count", Value(42)}, {"ratio", Value(0.5f)},
                          {"name", Value("tolvex")}, {"none", Value()}, {"inner", Value(nested)}});
    driver->step(1);
    ASSERT_EQ(calls.size(), 1u);
    const ValueMap& p = calls[0].params;
    struct Case {
        const char* key;
        const char* text;
    };
    for (const Case& c : {Case{"following", "true"}, Case{"count", "42"}, Case{"ratio", "0.5000000"},
                          Case{"name", "tolvex"}, Case{"none", ""}}) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(p.count(c.key), 1u);
        EXPECT_EQ(p.at(c.key).getType(), Value::Type::STRING);
        EXPECT_EQ(p.at(c.key).asString(), c.text);
    }
    ASSERT_EQ(p.at("inner").getType(), Value::Type::MAP);
    EXPECT_EQ(p.at("inner").asValueMap().at("n").getType(), Value::Type::STRING);
    EXPECT_EQ(p.at("inner").asValueMap().at("n").asString(), "3");
}

// Either part missing is enough for the registration to be ignored, so a later call finds no
// handler and returns false instead of reaching an empty function.
TEST_F(BridgeTest, RegistrationWithoutTargetOrHandlerIsRefused) {
    bridge->addSelector("TitleScene", "setUserAgent", recorder("title"), nullptr);
    bridge->addSelector("TitleScene", "registerDevice", services::BridgeHandler(), first);
    EXPECT_EQ(bridge->selectors().size(), 0u);
    EXPECT_FALSE(bridge->call("setUserAgent"));
}

TEST_F(BridgeTest, AppSideRecordsMessagesAndAnswersLikeThePhoneApp) {
    bridge->addSelector("TitleScene", "setUserAgent", recorder("title"), first);
    bridge->addSelector("PointsSceneSelectors2", "handleTwitterFollow", recorder("points"), second);

    bridge->send("cacheInterstitial");
    bridge->send("fetchUserAgent");
    EXPECT_TRUE(calls.empty());  // answered later, not inside send
    driver->step(3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params.at("user-agent").asString(), InProcessBridge::kDesktopUserAgent);

    // No frame passes until both messages are sent and the flag is on, yet the first answer says
    // false and the second true: an answer's parameters are fixed at send, not at delivery.
    bridge->send("checkForTwitterFollow");
    bridge->setTwitterFollowing(true);
    bridge->send("checkForTwitterFollow");
    driver->step(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].params.at("following").asString(), "false");
    EXPECT_EQ(calls[2].params.at("following").asString(), "true");

    std::vector<std::string> shown;
    // Notices need no frame: the handler runs inside send, and the text is kept in notices as
    // well. It captures shown by reference, so no showMessage may be sent once the test body has
    // ended.
    bridge->setNoticeHandler([&](const std::string& text) { shown.push_back(text); });
    bridge->send("showMessage", ValueMap{{"message", Value("Please wait 90 more seconds...")}});
    EXPECT_EQ(shown, std::vector<std::string>{"Please wait 90 more seconds..."});
    EXPECT_EQ(bridge->notices(), shown);

    std::vector<std::string> left;
    bridge->setLeaveAppHandler([&](const std::string& why) { left.push_back(why); });
    bridge->send("openTwitterFanPage");
    EXPECT_EQ(left, std::vector<std::string>{"openTwitterFanPage"});

    // Messages are recorded in the order sent, repeats included, so index 4 below is showMessage,
    // the fifth.
    EXPECT_EQ(bridge->sentNames(),
              (std::vector<std::string>{"cacheInterstitial", "fetchUserAgent", "checkForTwitterFollow",
                                        "checkForTwitterFollow", "showMessage", "openTwitterFanPage"}));
    EXPECT_EQ(bridge->countSent("checkForTwitterFollow"), 2);
    EXPECT_EQ(bridge->sentMessages()[4].params.at("message").asString(), "Please wait 90 more seconds...");
}

TEST_F(BridgeTest, AnswerPostedBeforeTheBridgeGoesIsNotDelivered) {
    bridge->addSelector("TitleScene", "setUserAgent", recorder("title"), first);
    bridge->send("fetchUserAgent");
    // The answer is posted but no frame has passed, so it must lapse together with the bridge.
    bridge.reset();
    driver->step(3);
    EXPECT_TRUE(calls.empty());
}

TEST_F(BridgeTest, AnswersCanBeReplaced) {
    bridge->addSelector("PointsSceneSelectors1", "awardPointsForAdView", recorder("points"), first);
    // An answer is handed the bridge itself, and what it posts reaches the registered selector in
    // a later frame, hence the steps before the check.
    bridge->setAnswer("showInterstitial", [](InProcessBridge& app, const ValueMap&) { app.post("awardPointsForAdView"); });
    bridge->send("showInterstitial");
    driver->step(3);
    EXPECT_EQ(calls.size(), 1u);
    bridge->setAnswer("fetchUserAgent", nullptr);  // only recorded now
    bridge->send("fetchUserAgent");
    driver->step(3);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(BridgeTest, DefaultInstanceIsTheInProcessAppSideUntilTheHostInstallsOne) {
    // The instance is shared by the whole program, so one left by other code is dropped first and
    // getInstance has to make the default.
    services::NativeBridge::destroyInstance();
    auto* made = dynamic_cast<InProcessBridge*>(services::NativeBridge::getInstance());
    ASSERT_NE(made, nullptr);
    auto mine = std::make_unique<InProcessBridge>();
    InProcessBridge* raw = mine.get();
    // Ownership passes to NativeBridge here, so raw is good only until destroyInstance below. The
    // bridge behind made has been replaced, and made must not be used from here on.
    services::NativeBridge::setInstance(std::move(mine));
    EXPECT_EQ(services::NativeBridge::getInstance(), raw);
    services::NativeBridge::getInstance()->send("cacheInterstitial");
    EXPECT_EQ(raw->countSent("cacheInterstitial"), 1);
    services::NativeBridge::destroyInstance();
}

}  // namespace
