/*
 * Drives the coin-earning screen in a headless engine and checks what advertisement views, a page
 * like, a follow and friend invitations leave behind in coins, banner, rows and stored flags. A
 * test pushes the screen over a base scene, acts by taps, direct handler calls or bridge messages,
 * and lets the traffic settle before it checks. The like and the follow take two steps: the row
 * opens a page, and the app-resumed event then sets off the check that may pay. Coins, flags and
 * the advertisement cool-down outlive a visit, so a test can leave and reopen the screen to see
 * what was kept.
 */
#include "Classes/GameApplication.h"
#include "Classes/Points.h"

#include "engine/actions/Action.h"
#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/Button.h"
#include "tests/game/ScreenTestSupport.h"
#include "zk/BuildSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TouchType = engine::ui::Widget::TouchEventType;

namespace {

// Fixture for the screen: the helpers stand for one user step each and run the frames that step
// needs, so tests can check results straight after them. Coins add up within a test.
class PointsTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The cool-down is process-wide; every test starts as a new process would.
        _time = 0;
        // With both counters at zero the first advertisement view of a test pays at once.
        _adViewTimeOut = 0;
        // Nothing listens at this address, so the rewards checked here come about without any
        // reply from the profile service.
        KovaniProfileManager::setBaseUrl(online::deadBaseUrl());
        // Records the address instead of launching a browser, and answers true so that the screen
        // sees the page as opened.
        engine::Application::setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        startSession();
    }
    // Returns a value, so it cannot use ASSERT: a null screen is reported but the test carries on.
    Points* open() {
        Points* points = push<Points>(Points::createScene());
        EXPECT_NE(points, nullptr);
        return points;
    }
    // The screen is gone after this, so a pointer from open() must not be used any more.
    void leave() {
        driver->releaseKey(engine::KeyCode::KEY_BACK);
        driver->step(2);
        ASSERT_EQ(driver->runningScene(), base);
    }
    // Login is answered some frames later, hence settle() before the session is checked.
    void logIn() {
        FBManager::getInstance()->login();
        ASSERT_TRUE(settle());
        ASSERT_TRUE(quorl::facebook::Session::getActiveSession()->isOpened());
    }
    // Sends the resumed event by hand, then waits until any check it started has been answered and
    // paid.
    void comeBack() {
        driver->director()->getEventDispatcher()->dispatchCustomEvent(GameApplication::kAppResumedEvent);
        ASSERT_TRUE(settle());
    }
    // An ad view reported by the app, handled at the next frame.
    void adView() {
        // The screen holds this selector only while it is open, so open() has to come first.
        ASSERT_TRUE(bridge->call("awardPointsForAdView"));
        driver->step();
    }
    int likeChecks() const {
        int n = 0;
        // Finding the prefix at position 0 means the name starts with it; the comparison adds 1 or
        // 0 to the count.
        for (const auto& call : network->getCalls()) n += call.kind == "request" && call.name.rfind("/me/likes/", 0) == 0;
        return n;
    }
    // Both signs are needed: a row that is merely disabled, or merely grey, does not count as
    // done.
    static bool isDone(engine::ui::Button* row) {
        return !row->isEnabled() && row->getColor() == engine::Color3B(128, 128, 128);
    }
    std::vector<std::string> opened;
};

TEST_F(PointsTest, BuildingRegistersTheSelectorsAndCachesAnAdvertisement) {
    open();
    EXPECT_EQ(bridge->countSent("cacheInterstitial"), 1);
    EXPECT_EQ(bridge->selectors().groupsFor("awardPointsForAdView"),
              std::vector<std::string>{Points::kAdSelectorGroup});
    EXPECT_EQ(bridge->selectors().groupsFor("handleTwitterFollow"),
              std::vector<std::string>{Points::kFollowSelectorGroup});
    leave();
    // An app message that comes later must find no handler, as the one registered belonged to the
    // screen just left.
    EXPECT_FALSE(bridge->selectors().has("awardPointsForAdView"));
    EXPECT_FALSE(bridge->selectors().has("handleTwitterFollow"));
    EXPECT_FALSE(bridge->selectors().has("setUserAgent"));
}

// The back button and the Back key (Back, Escape, Backspace) all leave with a click.
TEST_F(PointsTest, TheBackButtonAndTheBackKeyLeaveWithAClick) {
    // The key in the first row goes unused, because its tap flag selects the tap instead.
    const struct {
        const char* how;
        bool tap;
        engine::KeyCode key;
    } ways[] = {{"button", true, engine::KeyCode::KEY_BACK},
                {"Back", false, engine::KeyCode::KEY_BACK},
                {"Backspace", false, engine::KeyCode::KEY_BACKSPACE}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        open();
        driver->audio()->clear();
        if (way.tap) {
            // On the 1920 by 1080 screen this is about (614, 140).
            driver->tap({0.32f * 1920, 0.13f * 1080});
        } else {
            driver->releaseKey(way.key);
        }
        driver->step(2);
        EXPECT_EQ(driver->runningScene(), base);
        EXPECT_EQ(played("click_button.aac"), 1);
    }
}

TEST_F(PointsTest, AdvertisementViewsPayAfterTheCoolDownCountedOnThisScreenOnly) {
    Points* points = open();
    adView();
    EXPECT_EQ(coins(), 10);
    EXPECT_EQ(points->getBanner()->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(points->getBannerLabel()->getString(), "10 Coins Awarded") << "the banner shows what was given";
    EXPECT_EQ(driver->countLog("Ad was clicked..."), 1);

    // Thirty whole seconds are counted, so 120 - 30 leaves the 90 named in the notice.
    driver->advance(30.5f);
    adView();
    EXPECT_EQ(coins(), 10);
    ASSERT_EQ(bridge->notices().size(), 1u);
    EXPECT_EQ(bridge->notices().back(),
              "Sorry you can only view an ad every 2 minutes. Please wait 90 more seconds...");

    // Time on another screen does not count.
    leave();
    // Longer than the whole cool-down: if time ran on away from this screen, the next view would
    // pay.
    driver->advance(200);
    open();
    adView();
    EXPECT_EQ(coins(), 10);
    EXPECT_EQ(bridge->notices().back(),
              "Sorry you can only view an ad every 2 minutes. Please wait 90 more seconds...");

    driver->advance(90.5f);  // 120 counted seconds in all
    adView();
    EXPECT_EQ(coins(), 20);
    EXPECT_EQ(bridge->notices().size(), 2u);
    // Refused views are logged as well: two paid and two refused make four.
    EXPECT_EQ(driver->countLog("Ad was clicked..."), 4);
}

TEST_F(PointsTest, TheBannerSlidesUpAndBackDown) {
    Points* points = open();
    engine::Sprite* banner = points->getBanner();
    const float b = banner->getContentSize().height;
    // The banner starts a full height below the edge but comes back to only half a height below:
    // for b = 100 it goes from -100 up to 50 and then to -50.
    EXPECT_FLOAT_EQ(banner->getPositionY(), -b);
    EXPECT_EQ(points->getBannerLabel()->getString(), "100 Coins Awarded");
    points->notify();
    driver->advance(2.0f);
    EXPECT_NEAR(banner->getPositionY(), b / 2, 0.01f);
    driver->advance(3.5f);
    EXPECT_NEAR(banner->getPositionY(), -b / 2, 0.01f);
}

TEST_F(PointsTest, WithTheLikeRewardedTheRowIsDoneAndATapDoesNothing) {
    // Stored before the screen is opened, so the done row comes from the saved flag and not from a
    // reward in this visit.
    engine::UserDefault::getInstance()->setBoolForKey(Points::kFacebookLikeKey, true);
    Points* points = open();
    EXPECT_TRUE(isDone(points->getLikeButton()));
    EXPECT_FALSE(isDone(points->getFollowButton()));
    EXPECT_FALSE(isDone(points->getInviteButton()));
    driver->audio()->clear();
    driver->tap(centreOf(points->getLikeButton()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(played("click_button.aac"), 0);
    EXPECT_EQ(callsOfKind("open"), 0);
    EXPECT_TRUE(opened.empty());
}

TEST_F(PointsTest, LikingWhileLoggedOutLogsInOpensThePageAndChecksOncePerReturn) {
    network->settings().likesPage = true;
    Points* points = open();
    driver->tap(centreOf(points->getLikeButton()));
    EXPECT_TRUE(driver->hasLog("Attempting facebook login"));
    EXPECT_TRUE(driver->hasLog("Registering facebook return listener"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(callsOfKind("open"), 1);
    EXPECT_TRUE(driver->hasLog("Points Scene After Login - re-attempt opening fan page"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], zk::settings::socialPageUrl);
    // Opening the page checks nothing yet; the check waits for the return to the app.
    EXPECT_EQ(likeChecks(), 0);

    comeBack();
    EXPECT_EQ(likeChecks(), 1);
    EXPECT_EQ(coins(), 100);
    EXPECT_TRUE(engine::UserDefault::getInstance()->getBoolForKey(Points::kFacebookLikeKey, false));
    EXPECT_TRUE(isDone(points->getLikeButton()));
    EXPECT_TRUE(driver->hasLog("Facebook page liked"));

    // A second return without a new trip must neither check nor pay again.
    comeBack();
    EXPECT_EQ(likeChecks(), 1);
    EXPECT_EQ(coins(), 100);
}

TEST_F(PointsTest, ALikeCheckThatFindsNothingLeavesTheRowAvailable) {
    logIn();
    Points* points = open();
    points->goToFBFanPage(nullptr, TouchType::ENDED);
    points->goToFBFanPage(nullptr, TouchType::ENDED);  // opened twice, one return
    EXPECT_EQ(opened.size(), 2u);
    comeBack();
    EXPECT_EQ(likeChecks(), 1);
    EXPECT_EQ(coins(), 0);
    EXPECT_FALSE(isDone(points->getLikeButton()));
    EXPECT_FALSE(engine::UserDefault::getInstance()->getBoolForKey(Points::kFacebookLikeKey, false));
}

TEST_F(PointsTest, ARefusedLoginThenLeavingReachesNoGoneScreen) {
    network->settings().acceptLogin = false;
    Points* points = open();
    points->goToFBFanPage(nullptr, TouchType::ENDED);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(opened.empty());
    // The events are sent after the screen has left. A listener left behind would log the
    // re-attempt or open the page, which the last two checks rule out.
    engine::EventDispatcher* events = driver->director()->getEventDispatcher();
    leave();
    events->dispatchCustomEvent(FBManager::kLoginCompleteEvent);
    comeBack();
    EXPECT_FALSE(driver->hasLog("Points Scene After Login"));
    EXPECT_TRUE(opened.empty());
}

// The banner says what each reward gave: 10 for an advertisement view, 100
// for an invitation right after it.
TEST_F(PointsTest, TheBannerShowsTheAmountEachRewardGives) {
    logIn();
    Points* points = open();
    adView();
    EXPECT_EQ(coins(), 10);
    EXPECT_EQ(points->getBannerLabel()->getString(), "10 Coins Awarded");
    driver->tap(centreOf(points->getInviteButton()));
    ASSERT_TRUE(settle());
    // 10 from the advertisement view plus 100 from the invitation.
    EXPECT_EQ(coins(), 110);
    EXPECT_EQ(points->getBannerLabel()->getString(), "100 Coins Awarded");
}

TEST_F(PointsTest, TwoInvitationsGiveTwoHundredCoins) {
    logIn();
    Points* points = open();
    driver->tap(centreOf(points->getInviteButton()));
    ASSERT_TRUE(settle());
    driver->tap(centreOf(points->getInviteButton()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(callsOfKind("dialog"), 2);
    EXPECT_EQ(coins(), 200);
    EXPECT_EQ(driver->countLog("Friend invite successful"), 2);
    const auto& dialog = network->getCalls().back();
    EXPECT_EQ(dialog.name, "apprequests");
    EXPECT_EQ(dialog.params.at("title").asString(), "Zarketa Assault");
    EXPECT_EQ(dialog.params.at("message").asString(), "Come help me take out some terrorists...");
}

TEST_F(PointsTest, ACancelledInvitationPaysNothing) {
    logIn();
    // The dialog is still shown, hence one call, but it ends without being sent.
    network->settings().sendDialogs = false;
    Points* points = open();
    points->launchFriendInviteDialog(nullptr, TouchType::ENDED);
    ASSERT_TRUE(settle());
    EXPECT_EQ(callsOfKind("dialog"), 1);
    EXPECT_EQ(coins(), 0);
    EXPECT_FALSE(driver->hasLog("Friend invite successful"));
}

TEST_F(PointsTest, AnInvitationAnsweredAfterLeavingStillPays) {
    logIn();
    Points* points = open();
    points->launchFriendInviteDialog(nullptr, TouchType::ENDED);
    // Leaves before settle(), so the answer is handled without the screen; the coins are read from
    // the inventory.
    leave();
    ASSERT_TRUE(settle());
    EXPECT_EQ(coins(), 100);
}

TEST_F(PointsTest, OnlyAFollowAnswerThatIsTruePays) {
    struct Case {
        const char* name;
        bool present;
        const char* following;
        bool pays;
    };
    // The paying case has to stay last, since the visit after the loop relies on the flag it
    // stores.
    const Case cases[] = {
        {"false", true, "false", false}, {"zero", true, "0", false}, {"empty", true, "", false},
        {"missing", false, "", false},   {"true", true, "true", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Storage lasts through the loop, so the flag is cleared to give each case an open row.
        engine::UserDefault::getInstance()->setBoolForKey(Points::kTwitterLikeKey, false);
        const int before = coins();
        // Captures the case by value, so the stored answer does not depend on the loop variable.
        bridge->setAnswer("checkForTwitterFollow", [c](services::InProcessBridge& app, const engine::ValueMap&) {
            engine::ValueMap answer;
            if (c.present) answer["following"] = engine::Value(c.following);
            else answer["other"] = engine::Value("1");
            app.post("handleTwitterFollow", answer);
        });
        bridge->clearSent();
        Points* points = open();
        points->openTwitterFanPage(nullptr, TouchType::ENDED);
        EXPECT_EQ(bridge->countSent("openTwitterFanPage"), 1);
        EXPECT_EQ(bridge->countSent("checkForTwitterFollow"), 0);
        comeBack();
        EXPECT_EQ(bridge->countSent("checkForTwitterFollow"), 1);
        // Compares with the balance before the case, as coins are not reset between cases.
        EXPECT_EQ(coins() - before, c.pays ? 100 : 0);
        EXPECT_EQ(engine::UserDefault::getInstance()->getBoolForKey(Points::kTwitterLikeKey, false), c.pays);
        EXPECT_EQ(isDone(points->getFollowButton()), c.pays);
        comeBack();  // one check per trip
        EXPECT_EQ(bridge->countSent("checkForTwitterFollow"), 1);
        leave();
    }
    // Done on later visits too.
    Points* points = open();
    EXPECT_TRUE(isDone(points->getFollowButton()));
}

TEST_F(PointsTest, TheAdvertisementRowAsksForAnInterstitial) {
    Points* points = open();
    driver->audio()->clear();
    // The start of a touch must do nothing; the request and the click belong to its end.
    points->showInterstitial(nullptr, TouchType::BEGAN);
    EXPECT_EQ(bridge->countSent("showInterstitial"), 0);
    points->showInterstitial(nullptr, TouchType::ENDED);
    EXPECT_EQ(bridge->countSent("showInterstitial"), 1);
    EXPECT_EQ(played("click_button.aac"), 1);
    EXPECT_TRUE(driver->hasLog("Show interstitial button pressed"));
}

}  // namespace
