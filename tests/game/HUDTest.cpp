// The HUD during a round: balances, lives, shield, power-ups, coins and what
// is booked at the end of the game.
#include "RoundTestSupport.h"

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

#include <cmath>
#include <map>

namespace {

using engine::Vec2;
using HUDTest = RoundTest;

// Extra lives are the "heart" balance, at most four; the hearts brought in
// are taken when the game is over.
TEST_F(HUDTest, HeartBalanceGivesLivesAndLosesThoseBroughtIn) {
    struct Case {
        int balance, lives, left;
    };
    for (const Case& c : {Case{6, 7, 2}, Case{0, 3, 0}, Case{4, 7, 0}, Case{1, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << "a balance of " << c.balance);
        give("heart", c.balance - balance("heart"));
        ASSERT_NE(startQuietGame(), nullptr);
        HUD* h = hud();
        EXPECT_EQ(h->getLives(), c.lives);
        EXPECT_EQ(static_cast<int>(h->getHearts().size()), c.lives);
        EXPECT_EQ(number_of_lives, c.lives - 3);
        // Right to left from a quarter in from the right edge, one heart width apart.
        const float W = Util::screenSize().width;
        for (std::size_t i = 0; i < h->getHearts().size(); ++i) {
            engine::Sprite* heart = h->getHearts()[i];
            EXPECT_NEAR(heart->getPositionX(), W - W / 4 - 10 - static_cast<float>(i) * heart->getContentSize().width, 0.01);
        }
        for (int shot = 1; shot < c.lives; ++shot) h->missedTerrorist();
        EXPECT_EQ(balance("heart"), c.balance);  // nothing booked before the end
        EXPECT_EQ(h->getLives(), 1);
        EXPECT_EQ(h->getHearts().size(), 1u);
        h->missedTerrorist();
        EXPECT_TRUE(h->isGameOver());
        EXPECT_EQ(balance("heart"), c.left);
        EXPECT_TRUE(gameOverLayer()->isShown());
    }
}

TEST_F(HUDTest, LastShieldChargeStopsTheEffectAndTheNextShotCostsALife) {
    give("shield", 2);
    ASSERT_NE(startQuietGame(), nullptr);
    HUD* h = hud();
    EXPECT_EQ(h->getShieldCountLabel()->getString(), "2");
    press(h->getShieldButton());
    EXPECT_EQ(h->getShieldHits(), 3);
    EXPECT_EQ(balance("shield"), 1);  // used at the press
    EXPECT_EQ(h->getShieldCountLabel()->getString(), "1");
    EXPECT_TRUE(h->getShieldEffect()->isActive());
    EXPECT_EQ(driver->playedEffects().back(), "powerupactive.aac");
    h->missedTerrorist();
    // A second activation sets the charges to three again, not six.
    press(h->getShieldButton());
    EXPECT_EQ(h->getShieldHits(), 3);
    EXPECT_EQ(balance("shield"), 0);
    EXPECT_EQ(h->getShieldButton()->getColor(), engine::Color3B(128, 128, 128));
    h->missedTerrorist();
    h->missedTerrorist();
    ASSERT_EQ(h->getShieldHits(), 1);

    driver->audio()->clear();
    h->missedTerrorist();
    EXPECT_EQ(driver->playedEffects(), std::vector<std::string>{"shield.aac"});
    EXPECT_EQ(h->getShieldHits(), 0);
    EXPECT_FALSE(h->getShieldEffect()->isActive());
    EXPECT_EQ(h->getLives(), 3);
    EXPECT_FALSE(h->getFlashImage()->isVisible());

    h->missedTerrorist();
    EXPECT_EQ(driver->playedEffects().back(), "shield_ricohet2.aac");
    EXPECT_EQ(h->getLives(), 2);
    EXPECT_TRUE(h->getFlashImage()->isVisible());
    driver->advance(0.3f);  // the red flash fades in a quarter second and is reset
    EXPECT_FALSE(h->getFlashImage()->isVisible());
    EXPECT_EQ(h->getFlashImage()->getOpacity(), 255);

    // A greyed button still calls its handler, which does nothing.
    driver->audio()->clear();
    press(h->getShieldButton());
    EXPECT_TRUE(driver->playedEffects().empty());
    EXPECT_EQ(h->getShieldHits(), 0);
}

TEST_F(HUDTest, TwoBombPressesBeforeATouchUseTwoBombsAndArmOne) {
    give("bomb", 2);
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    HUD* h = hud();
    press(h->getBombButton());
    press(h->getBombButton());
    EXPECT_EQ(balance("bomb"), 0);
    EXPECT_EQ(number_of_bomb, 0);
    EXPECT_EQ(h->getBombCountLabel()->getString(), "0");
    EXPECT_TRUE(game->isBombArmed());
    EXPECT_EQ(h->getBombButton()->getColor(), engine::Color3B(128, 128, 128));
    EXPECT_EQ(driver->countLog("BOMB ACTIVATED"), 0);  // a text on screen, not a log line

    driver->audio()->clear();
    driver->tap(kOpenGround);
    driver->tap(kOpenGround);
    const auto effects = driver->playedEffects();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "grenade.aac"), 1);
    EXPECT_FALSE(game->isBombArmed());
}

TEST_F(HUDTest, BombButtonPulsesThreeTimesAndTheShieldButtonDoesNot) {
    give("bomb", 1);
    give("shakabula", 1);
    give("shield", 1);
    ASSERT_NE(startQuietGame(), nullptr);
    HUD* h = hud();
    const float bombScale = h->getBombButton()->getScale();
    press(h->getBombButton());
    press(h->getShakabulaButton());
    press(h->getShieldButton());
    driver->advance(0.5f);
    EXPECT_NEAR(h->getBombButton()->getScale(), 0.75f * bombScale, 0.02);
    EXPECT_NEAR(h->getShakabulaButton()->getScale(), 0.75f, 0.02);
    EXPECT_NEAR(h->getShieldButton()->getScale(), 0.8f, 1e-4);
    driver->advance(2.6f);  // three rounds of one second
    EXPECT_TRUE(h->getBombButton()->getNumberOfRunningActions() == 0);
    EXPECT_NEAR(h->getBombButton()->getScale(), bombScale, 1e-3);
    EXPECT_TRUE(Util::gameLayer()->isShakabulaArmed());
    EXPECT_TRUE(Util::gameLayer()->isBombArmed());
}

// Each power-up button uses its own item, count and label, shows its own text
// and fires its own effect; the other two stay as they were.
TEST_F(HUDTest, EachPowerUpButtonUsesItsOwnItemAndFiresItsOwnEffect) {
    give("shakabula", 3);
    give("shield", 1);
    give("bomb", 2);
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    HUD* h = hud();
    struct Case {
        const char* item;
        engine::MenuItemImage* button;
        engine::Label* count;
        const char* text;
        // Afterwards: the Shakabula armed, the shield's charges, the bomb armed.
        bool shakabulaArmed;
        int shieldHits;
        bool bombArmed;
    };
    const Case cases[] = {
        {"shakabula", h->getShakabulaButton(), h->getShakabulaCountLabel(), "SHAKABULA ACTIVATED", true, 0, false},
        {"shield", h->getShieldButton(), h->getShieldCountLabel(), "SHIELD ACTIVATED", true, 3, false},
        {"bomb", h->getBombButton(), h->getBombCountLabel(), "BOMB ACTIVATED", true, 3, true},
    };
    std::map<std::string, int> left{{"shakabula", 3}, {"shield", 1}, {"bomb", 2}};
    auto showsText = [h](const std::string& text) {
        for (engine::Node* child : h->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child); label && label->getString() == text) return true;
        return false;
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.item;
        EXPECT_FALSE(showsText(c.text)) << c.item;
        press(c.button);
        left[c.item] -= 1;
        EXPECT_TRUE(showsText(c.text)) << c.item;
        for (const Case& other : cases) {
            EXPECT_EQ(balance(other.item), left[other.item]) << c.item << " pressed, " << other.item;
            EXPECT_EQ(other.count->getString(), std::to_string(left[other.item]))
                << c.item << " pressed, " << other.item;
        }
        EXPECT_EQ(game->isShakabulaArmed(), c.shakabulaArmed) << c.item;
        EXPECT_EQ(h->getShieldHits(), c.shieldHits) << c.item;
        EXPECT_EQ(game->isBombArmed(), c.bombArmed) << c.item;
    }
    EXPECT_EQ(number_of_shakabula, 2);
    EXPECT_EQ(number_of_shield, 0);
    EXPECT_EQ(number_of_bomb, 1);
    // Only the used-up shield is greyed.
    const engine::Color3B grey(128, 128, 128);
    EXPECT_EQ(h->getShieldButton()->getColor(), grey);
    EXPECT_NE(h->getBombButton()->getColor(), grey);
    EXPECT_NE(h->getShakabulaButton()->getColor(), grey);
}

TEST_F(HUDTest, PowerUpKillsScoreWithoutCoinsOrText) {
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    HUD* h = hud();
    coinRange = 3;  // a touch kill would drop a coin one time in three
    for (int i = 0; i < 6; ++i) game->getAllTerrorists()[static_cast<std::size_t>(i)]->start();
    driver->step(1);
    const std::size_t children = h->getChildrenCount();
    driver->audio()->clear();
    game->setShakabula(true);
    driver->tap(kOpenGround);
    for (int i = 6; i < 9; ++i) game->getAllTerrorists()[static_cast<std::size_t>(i)]->start();
    driver->step(1);
    game->dropBomb(centreOf(game->getAllTerrorists()[7]));
    EXPECT_GE(h->getScore(), 9);  // the dying are struck again by the bomb
    EXPECT_EQ(h->getCoinsEarned(), 0);
    EXPECT_EQ(h->getChildrenCount(), children);  // no coin, no "ARGH!"
    const auto effects = driver->playedEffects();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "coin.aac"), 0);
}

TEST_F(HUDTest, TouchKillShowsArghAndCoinsFlyToTheCounter) {
    give("coins", 100);
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    HUD* h = hud();
    EXPECT_EQ(h->getCoinLabel()->getString(), "100");
    // Kill by touch until a coin drops.
    engine::Node* coin = nullptr;
    engine::Node* argh = nullptr;
    for (int i = 0; i < 200 && h->getCoinsEarned() == 0; ++i) {
        Terrorist* t = game->getAllTerrorists()[static_cast<std::size_t>(i % 18)];
        t->stopEarly();
        driver->advance(1.2f);
        t->start();
        driver->step(1);
        const std::size_t before = h->getChildrenCount();
        driver->tap(centreOf(t));
        ASSERT_GE(h->getChildrenCount(), before + 1);
        argh = h->getChildren().back();
        if (h->getCoinsEarned() > 0) coin = h->getChildren()[before];
    }
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(h->getCoinsEarned(), 4);
    EXPECT_EQ(coinNumm, 104);
    EXPECT_EQ(h->getCoinLabel()->getString(), "104");
    EXPECT_TRUE(driver->hasLog("coin : 104"));
    EXPECT_EQ(balance("coins"), 100);  // booked only at game over
    auto* text = dynamic_cast<engine::Label*>(argh);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "ARGH!");
    EXPECT_EQ(argh->getLocalZOrder(), 3);
    engine::RefPtr<engine::Node> keepArgh(argh), keepCoin(coin);
    const Vec2 start = argh->getPosition();
    driver->advance(0.98f);
    EXPECT_NEAR(argh->getPositionX() - start.x, 70, 2);
    EXPECT_NEAR(argh->getPositionY() - start.y, 100, 8);  // the jump comes down to +100 at 1 s
    EXPECT_LT(argh->getOpacity(), 10);
    driver->advance(0.1f);
    EXPECT_EQ(argh->getParent(), nullptr);  // gone once faded out
    // The coin has reached the counter in 0.9 s and keeps fading for 5 s.
    EXPECT_NEAR(coin->getPositionX(), h->getCoinIconPosition().x, 0.5);
    EXPECT_NEAR(coin->getPositionY(), h->getCoinIconPosition().y, 0.5);
    EXPECT_GT(coin->getOpacity(), 0);
    EXPECT_EQ(coin->getParent(), h);
    driver->advance(3.8f);
    EXPECT_LT(coin->getOpacity(), 10);
    driver->advance(0.2f);
    EXPECT_EQ(coin->getParent(), nullptr);
}

// "ARGH!" labels are kept for later kills: one is taken again only once it has
// played out, when nothing else holds it and it is as it was made, and it
// then starts at full opacity and jumps again from the new point.
TEST_F(HUDTest, ArghLabelsAreReusedOnlyOncePlayedOutAndUntouched) {
    ASSERT_NE(startQuietGame(), nullptr);
    HUD* h = hud();
    coinRange = 0;  // no coins in the way
    auto lastArgh = [&] { return dynamic_cast<engine::Label*>(h->getChildren().back()); };
    h->scoreHighlight(Vec2(900, 500));
    engine::Label* first = lastArgh();
    ASSERT_NE(first, nullptr);
    const engine::Size size = first->getContentSize();
    h->scoreHighlight(Vec2(300, 300));
    engine::Label* second = lastArgh();
    EXPECT_NE(second, first);  // the first is still playing
    driver->advance(1.1f);
    ASSERT_EQ(first->getParent(), nullptr);
    ASSERT_EQ(second->getParent(), nullptr);

    h->scoreHighlight(Vec2(600, 400));
    engine::Label* again = lastArgh();
    EXPECT_TRUE(again == first || again == second);
    EXPECT_EQ(again->getString(), "ARGH!");
    EXPECT_EQ(again->getContentSize(), size);
    EXPECT_EQ(again->getOpacity(), 255);
    EXPECT_EQ(again->getPosition(), Vec2(600, 400));
    EXPECT_EQ(again->getLocalZOrder(), 3);
    EXPECT_TRUE(again->isVisible());
    driver->advance(0.98f);
    EXPECT_NEAR(again->getPositionX(), 670, 2);
    EXPECT_NEAR(again->getPositionY(), 500, 8);
    EXPECT_LT(again->getOpacity(), 10);
    driver->advance(0.1f);
    EXPECT_EQ(again->getParent(), nullptr);

    // Held from outside: left alone. Changed while it showed: not taken again.
    engine::RefPtr<engine::Label> held(first);
    second->setColor(engine::Color3B(255, 0, 0));
    h->scoreHighlight(Vec2(500, 500));
    engine::Label* fresh = lastArgh();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->getColor(), engine::Color3B::WHITE);  // not the red one
    EXPECT_EQ(fresh->getOpacity(), 255);
    EXPECT_EQ(fresh->getString(), "ARGH!");

    // New search paths may find the font elsewhere: the kept labels are let go.
    engine::RefPtr<engine::Label> keepFresh(fresh);
    driver->advance(1.1f);
    ASSERT_EQ(fresh->getParent(), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 2u);  // kept, and held here
    EXPECT_EQ(fresh->getReferenceCount(), 2u);
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths(files->getSearchPaths());
    h->scoreHighlight(Vec2(500, 500));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(fresh->getReferenceCount(), 1u);
    EXPECT_EQ(lastArgh()->getString(), "ARGH!");
}

// About one touch kill in coinRange drops a coin; the divisor follows the
// rank stored when the game starts. Seeded, so the counts are fixed; the
// bound is still a sound one (more than five standard deviations).
TEST_F(HUDTest, CoinRateFollowsTheRank) {
    struct Case {
        int rank, divisor;
    };
    const Case cases[] = {{0, 10}, {1, 10}, {2, 9}, {3, 9}, {4, 8}, {5, 8}, {6, 7},
                          {7, 7},  {8, 6},  {9, 6}, {10, 5}, {11, 5}, {12, 10}, {-1, 10}};
    constexpr int kKills = 800;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rank " << c.rank);
        engine::UserDefault::getInstance()->setIntegerForKey("rank", c.rank);
        ASSERT_NE(startQuietGame(), nullptr);
        HUD* h = hud();
        EXPECT_EQ(h->getCoinRange(), c.divisor);
        EXPECT_EQ(coinRange, c.divisor);
        for (int i = 0; i < kKills; ++i) h->scoreHighlight(Vec2(900, 500));
        const double p = 1.0 / c.divisor;
        const double mean = kKills * p, sd = std::sqrt(kKills * p * (1 - p));
        const int coins = h->getCoinsEarned() / HUD::kCoinValue;
        EXPECT_NEAR(coins, mean, 5 * sd);
        EXPECT_EQ(h->getCoinsEarned() % HUD::kCoinValue, 0);
    }
}

TEST_F(HUDTest, CoinsAndHeartsAreBookedOnceAtTheEndOfTheGame) {
    give("coins", 50);
    give("heart", 2);
    ASSERT_NE(startQuietGame(), nullptr);
    HUD* h = hud();
    coinRange = 3;  // coins come quicker
    for (int i = 0; i < 40 && h->getCoinsEarned() < 12; ++i) h->scoreHighlight(Vec2(900, 500));
    coinRange = 10;
    const int earned = h->getCoinsEarned();
    ASSERT_GT(earned, 0);
    for (int i = 0; i < 7; ++i) h->didScore();
    const int careerBefore = engine::UserDefault::getInstance()->getIntegerForKey("all_games_kill", 0);
    loseAllLives();
    EXPECT_EQ(balance("coins"), 50 + earned);
    EXPECT_EQ(balance("heart"), 0);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("all_games_kill", 0), careerBefore + 7);
    // Shots that land after the end book nothing more.
    h->missedTerrorist();
    h->missedTerrorist();
    EXPECT_EQ(balance("coins"), 50 + earned);
    EXPECT_EQ(balance("heart"), 0);
}

class FailingInventoryTest : public RoundTest {
protected:
    void SetUp() override {
        openInventory = false;  // the service is never initialised: every call fails
        RoundTest::SetUp();
    }
};

TEST_F(FailingInventoryTest, EveryCountIsZeroAndTheFailureIsLoggedOnce) {
    ASSERT_NE(startQuietGame(), nullptr);
    HUD* h = hud();
    EXPECT_EQ(h->getLives(), 3);
    EXPECT_EQ(h->getCoinLabel()->getString(), "0");
    EXPECT_EQ(h->getShieldCountLabel()->getString(), "0");
    EXPECT_EQ(h->getBombCountLabel()->getString(), "0");
    EXPECT_EQ(h->getShakabulaCountLabel()->getString(), "0");
    EXPECT_EQ(number_of_lives + number_of_shield + number_of_bomb + number_of_shakabula + coinNumm, 0);
    EXPECT_EQ(driver->countLog("StoreAScene::getItemBalance"), 1);
    EXPECT_EQ(driver->countLog("Print out sumtin :"), 1);
    EXPECT_TRUE(driver->hasLog("and coinNum: 0"));
    // The game plays on and ends as usual.
    loseAllLives();
    EXPECT_TRUE(gameOverLayer()->isShown());
}

}  // namespace
