// Where the game's own layers (HUD, pause, game over) and the store, free-coins
// and leaderboard screens put their images and labels, how large, at which
// z-order and whether shown, on the 1920 by 1080 design screen.
#include "tests/game/LayoutTestSupport.h"
#include "tests/game/RoundTestSupport.h"
#include "tests/game/ScreenTestSupport.h"

#include "Classes/LeaderBoard.h"
#include "Classes/Points.h"
#include "Classes/Store.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using layout::Element;
using layout::expectLayout;
using layout::frameSize;
using layout::labelAt;
using layout::Source;
constexpr Source F = Source::Frame;
constexpr Source I = Source::File;
const engine::Color3B kYellow{255, 255, 0};

// The first label under the node that reads the text.
engine::Label* labelReading(engine::Node* node, const std::string& text) {
    // The node itself is tried before its children, and the whole text must match, so a search for
    // "7" passes over "17". When two labels read the same, the one met first in child order is
    // returned.
    if (auto* label = dynamic_cast<engine::Label*>(node))
        if (label->getString() == text) return label;
    for (engine::Node* child : node->getChildren())
        if (engine::Label* found = labelReading(child, text)) return found;
    // Null tells the caller that no label in this subtree has the text; the expect helpers below
    // turn it into a test failure.
    return nullptr;
}

// A TrueType label's font file, size and text colour.
void expectTTF(const engine::Label* label, const char* font, float size, const engine::Color3B& colour) {
    // A failing ASSERT returns from this helper only; the calling test carries on after it.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, font) << label->getString();
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, size) << label->getString();
    // The text colour is held apart from the node's own colour, which is not looked at here. The
    // store's coin balance has white text and a yellow node colour, so that test checks getColor()
    // separately.
    EXPECT_EQ(label->getTextColor(), engine::Color4B(colour, 255)) << label->getString();
}

// A bitmap-font label's font file, scale and colour.
void expectBitmap(const engine::Label* label, const char* font, float scale, const engine::Color3B& colour) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getBMFontFilePath(), font) << label->getString();
    EXPECT_FLOAT_EQ(label->getScaleX(), scale) << label->getString();
    EXPECT_FLOAT_EQ(label->getScaleY(), scale) << label->getString();
    EXPECT_EQ(label->getColor(), colour) << label->getString();
}

// Adds nothing to the RoundTest fixture; it only gives these tests a suite name of their own.
class RoundLayoutTest : public RoundTest {};

// The power-up row along the top edge and the pause button: a tap where the
// player sees a button reaches that button's handler and no other, the box
// and the icon are drawn there at their own size, and the count on the box's
// corner is that power-up's.
TEST_F(RoundLayoutTest, EachHudButtonAnswersWhereItIsDrawn) {
    // The stock and the best score are stored before the game starts, because the HUD's labels are
    // expected to show them. Three different counts make a label wired to the wrong power-up show
    // up, and none of them is 7, so none can pass for the best score.
    give("shakabula", 3);
    give("shield", 2);
    give("bomb", 1);
    engine::UserDefault::getInstance()->setIntegerForKey("highscore", 7);
    ASSERT_NE(startQuietGame(), nullptr);
    HUD* h = hud();
    ASSERT_NE(h, nullptr);
    EXPECT_NE(labelReading(h, "7"), nullptr);  // the best score so far
    ZarketaAssault* game = Util::gameLayer();

    const engine::Size box = frameSize("redbox_powerup.png");
    const float w = box.width;
    // The shield's place is worked out in whole numbers, unlike the Shakabula's. For a box 151
    // wide, iw / 2 is 75 and the shield stands at 453 + 10 + 75 = 538, where float arithmetic
    // would give 538.5.
    const int iw = static_cast<int>(w);
    // For a box as high as it is wide, this leaves 10 units between its top and the screen's top
    // edge at 1080.
    const float rowY = 1070 - w / 2;
    struct Button {
        const char* box;
        const char* icon;
        float x, iconScale;
        engine::Label* count;
        // Reads the lasting state the power-up leaves behind, not the moment of the press, so it
        // stays true while later buttons are tapped.
        std::function<bool()> used;
    };
    // The order matters below: the shield effect is looked up as buttons[1], and the taps run from
    // first to last.
    const Button buttons[] = {
        {"redbox_powerup.png", "bazooka_powerup.png", 2 * w + 10, 1, h->getShakabulaCountLabel(),
         [&] { return game->isShakabulaArmed(); }},
        {"purplebox_powerup.png", "shield_powerup.png", 3.0f * iw + 10 + iw / 2, .8f, h->getShieldCountLabel(),
         [&] { return h->getShieldHits() == 3; }},
        {"greenbox_powerup.png", "bomb_powerup.png", 5.0f * iw + 10, 1, h->getBombCountLabel(),
         [&] { return game->isBombArmed(); }},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.icon);
        // Box and icon share one centre, so the icon's higher z-order is what keeps it in front.
        expectLayout(h, {{b.box, F, b.x, rowY, .5f, .5f, 1, 1, 1, true},
                         {b.icon, F, b.x, rowY, .5f, .5f, b.iconScale, b.iconScale, 2, true}});
        ASSERT_NE(b.count, nullptr);
        // The count sits on the box's lower left corner, half a box left of and below the centre.
        EXPECT_TRUE(labelAt(b.count, b.x - w / 2, rowY - box.height / 2));
    }
    engine::ParticleSystem* shield = h->getShieldEffect();
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(shield->getPosition(), engine::Vec2(buttons[1].x, rowY));

    // One tap each, in turn: that power-up alone is used, its count alone drops.
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        SCOPED_TRACE(buttons[i].icon);
        std::vector<std::string> counts;
        // The counts are read again before each tap, so each round measures only its own change.
        for (const Button& b : buttons) counts.push_back(b.count->getString());
        driver->tap(engine::Vec2(buttons[i].x, rowY));
        for (std::size_t j = 0; j < std::size(buttons); ++j) {
            // Effects add up over the rounds: after the second tap the Shakabula and the shield
            // are in use and the bomb is not. The Shakabula must also still be armed after the two
            // later taps.
            EXPECT_EQ(buttons[j].used(), j <= i) << buttons[j].icon;
            // From 3, 2 and 1 the first tap must give 2, 2, 1, the second 2, 1, 1 and the third 2,
            // 1, 0.
            const int expected = std::stoi(counts[j]) - (j == i ? 1 : 0);
            EXPECT_EQ(buttons[j].count->getString(), std::to_string(expected)) << buttons[j].icon;
        }
    }

    // The pause button in the top-left corner pauses the game.
    const engine::Size pause = frameSize("pausebtn.png");
    // Checked first so that the paused state seen afterwards can only come from the tap.
    ASSERT_FALSE(pauseLayer()->getIsPaused());
    driver->tap(engine::Vec2(pause.width / 2 + 10, 1070 - pause.height / 2));
    EXPECT_TRUE(pauseLayer()->getIsPaused());
}

TEST_F(RoundLayoutTest, PauseLayerBeforeAndWhilePaused) {
    ASSERT_NE(startQuietGame(), nullptr);
    Pause* pause = pauseLayer();
    ASSERT_NE(pause, nullptr);
    const engine::Size button = frameSize("pausebtn.png");
    const float p = frameSize("playbtn.png").width;
    const float panel = frameSize("pausescene_bg.png").height;
    // Only visibility depends on the argument, so pausing must not move, scale or reorder any
    // image. The pause button is the one that shows while the game runs and hides when it is
    // paused.
    auto rows = [&](bool paused) {
        return std::vector<Element>{
            {"pausebtn.png", F, button.width / 2 + 10, 1070 - button.height / 2, .5f, .5f, 1, 1, 2, !paused},
            {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, 1, paused},
            {"pausescene_bg.png", F, 960, 560, .5f, .5f, 1, 1, 1, paused},
            {"pausetext.png", F, 960, 540 + panel / 2, .5f, .5f, 1, 1, 1, paused},
            {"replaybtn.png", F, 960 - 2 * p, 540, .5f, .5f, 1, 1, 1, paused},
            {"menubtn.png", F, 960 + 2 * p, 540, .5f, .5f, 1, 1, 1, paused},
            {"playbtn.png", F, 960, 540, .5f, .5f, 1, 1, 1, paused},
        };
    };
    expectLayout(pause, rows(false));
    pause->togglePause(true);
    expectLayout(pause, rows(true));
}

TEST_F(RoundLayoutTest, GameOverLayerHiddenThenShown) {
    ASSERT_NE(startQuietGame(), nullptr);
    GameOver* over = gameOverLayer();
    ASSERT_NE(over, nullptr);
    // The replay button's width is the unit for this screen. At 160 wide, the side buttons stand
    // 320 from the centre and the two text plates at heights 140 and 340.
    const float r = frameSize("replaybtn.png").width;
    // The icon's left edge lies 0.4 plate widths left of centre, a tenth of the plate in from its
    // end. With a plate 800 wide and an icon 100 wide, the plate starts at 560, the icon at 640
    // with its centre at 690, and the caption is centred at 980.
    const float l = frameSize("innertransparentbg2.png").width;
    const float f = frameSize("fbicon.png").width;
    const float text = frameSize("gameover_text.png").height;
    auto rows = [&](bool shown) {
        return std::vector<Element>{
            {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, 0, shown},
            {"transparentbg.png", F, 960, 540, .5f, .5f, 1, 1, 0, shown},
            {"innertransparentbg.png", F, 960, 540, .5f, 0, 1, .4f, 0, shown},
            {"innertransparentbg2.png", F, 960, 540 - 2.5f * r, .5f, .5f, 1, 1, 1, shown},
            {"innertransparentbg2.png", F, 960, 540 - 1.25f * r, .5f, .5f, 1, 1, 1, shown},
            {"storebtn.png", F, 960, 540, .5f, .5f, 1.5f, 1.5f, 1, shown},
            {"replaybtn.png", F, 960 + 2 * r, 540, .5f, .5f, 1, 1, 1, shown},
            {"menubtn.png", F, 960 - 2 * r, 540, .5f, .5f, 1, 1, 1, shown},
            {"gameover_text.png", F, 960, 540 + text, .5f, .5f, 1, 1, 1, shown},
            {"gameovertext.png", F, 960, 540 + 1.5f * text, .5f, .5f, 1, 1, 1, shown},
            {"fbicon.png", F, 960 - 0.4f * l + f / 2, 540 - 2.5f * r, .5f, .5f, 1, 1, 1, shown},
        };
    };
    // The hidden layer already has its final layout; ending the game may change nothing but
    // visibility.
    expectLayout(over, rows(false));
    loseAllLives();
    ASSERT_TRUE(over->isShown());
    expectLayout(over, rows(true));

    // Nothing was killed before the lives ran out, hence the 0. The three spaces are part of the
    // text and must match.
    engine::Label* score = labelReading(over, "SCORE:   0");
    expectBitmap(score, "RegularFont.fnt", 1.5f, kYellow);
    // A label in a menu item is drawn from its corner: its centre stands where it was placed.
    EXPECT_TRUE(labelAt(score, 960, 540 - 1.25f * r, {.5f, .5f}));
    engine::Label* caption = labelReading(over, "LEADERBOARD");
    expectBitmap(caption, "RegularFont.fnt", 1.5f, kYellow);
    EXPECT_TRUE(labelAt(caption, 960 - 0.1f * l + f, 540 - 2.5f * r, {.5f, .5f}));
    engine::ParticleSystem* effect = over->getHighScoreEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getPosition(), engine::Vec2(960, 0.35f * 1080));
    // Above every image of the layer, which sit at 0 and 1.
    EXPECT_EQ(effect->getLocalZOrder(), 3);
}

class ShopLayoutTest : public screens::ScreenTest {};

TEST_F(ShopLayoutTest, StoreAsBuilt) {
    // Given before the store is built, so that its balance label reads 300.
    give("coins", 300);
    Store* store = push<Store>(Store::createScene());
    ASSERT_NE(store, nullptr);
    const engine::Size coin = frameSize("coin.png");
    const engine::Size box = frameSize("storebox.png");
    // The notice plate waits one plate height below the screen's bottom edge. At 100 high its
    // centre is at -100 and its top at -50, so it is out of sight although its visible flag is
    // set.
    const float notice = frameSize("innertransparentbg2.png").height;
    std::vector<Element> rows = {
        {"BG.jpg", I, 960, 540, .5f, .5f, 1, 1, -1, true},
        {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, -1, true},
        {"backbtn.png", F, 0, 1080, 0, 1, 1, 1, 5, true},
        {"coin.png", F, coin.width / 2 + 10, coin.height / 2 + 10, .5f, .5f, 1, 1, 1, true},
        {"store_text.png", F, 960, 972, .5f, .5f, 1, 1, 2, true},
        {"innertransparentbg2.png", F, 960, -notice, .5f, .5f, 1, 1, 5, true},
    };
    // Box centres as fractions of the screen; the first stands at 316.8, 756.
    const struct {
        float x, y;
        const char* icon;
    } cells[] = {{0.165f, 0.7f, "extralifeicon.png"},
                 {0.495f, 0.7f, "extralivesicon.png"},
                 {0.83f, 0.7f, "shieldicon.png"},
                 {0.165f, 0.3f, "bombicon.png"},
                 {0.495f, 0.3f, "shakabulaicon.png"}};
    for (const auto& c : cells) {
        const float x = c.x * 1920, y = c.y * 1080;
        rows.push_back({"storebox.png", F, x, y, .5f, .5f, 1, 1, 1, true});
        // Measured from the box's lower left corner, the icon's centre is at 0.2 of the width and
        // 0.7 of the height, level with the title checked below.
        rows.push_back({c.icon, F, x - 0.3f * box.width, y + 0.2f * box.height, .5f, .5f, 1, 1, 1, true});
    }
    expectLayout(store, rows);

    engine::Label* balance = coinNumber.get();
    expectTTF(balance, "TOONISH.ttf", 50, engine::Color3B::WHITE);
    EXPECT_EQ(balance->getColor(), kYellow);
    EXPECT_EQ(balance->getString(), "300");
    EXPECT_EQ(balance->getAnchorPoint(), engine::Vec2(0, .5f));
    EXPECT_TRUE(labelAt(balance, coin.width + 20, coin.height / 2 + 10));

    // The first box's texts: title left-aligned at 0.3 w, description centred
    // in its box, price on the bottom edge.
    const float left = 0.165f * 1920 - box.width / 2, bottom = 0.7f * 1080 - box.height / 2;
    engine::Label* title = labelReading(store, "EXTRA LIFE");
    expectBitmap(title, "RegularFont.fnt", 1.5f, engine::Color3B::WHITE);
    EXPECT_EQ(title->getAnchorPoint(), engine::Vec2(0, .5f));
    EXPECT_TRUE(labelAt(title, left + 0.3f * box.width, bottom + 0.7f * box.height));
    engine::Label* about = labelReading(store, "Buy extra life to save you from one hit");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->getTTFConfig().fontFilePath, "Vanilla.ttf");
    EXPECT_FLOAT_EQ(about->getTTFConfig().fontSize, 30);
    // Half the box high and centred a quarter of the way up, the text area fills exactly the lower
    // half of the box.
    EXPECT_EQ(about->getDimensions(), engine::Size(0.8f * box.width, 0.5f * box.height));
    EXPECT_TRUE(labelAt(about, left + 0.5f * box.width, bottom + 0.25f * box.height));
    engine::Label* price = labelReading(store, "750 Coins");
    expectBitmap(price, "RegularFont.fnt", 1.5f, kYellow);
    EXPECT_TRUE(labelAt(price, left + 0.5f * box.width, bottom + price->getContentSize().height / 2));
    expectBitmap(store->getNoticeLabel(), "RegularFont.fnt", 1.5f, engine::Color3B::WHITE);
}

TEST_F(ShopLayoutTest, FreeCoinsAsBuilt) {
    Points* points = push<Points>(Points::createScene());
    ASSERT_NE(points, nullptr);
    const float banner = frameSize("innertransparentbg2.png").height;
    expectLayout(points, {
        {"BG.jpg", I, 960, 540, .5f, .5f, 1, 1, -2, true},
        {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, -1, true},
        {"innertransparentbg.png", F, 960, 540, .5f, .5f, 1.3f, 1, 0, true},
        {"zarketatitle.png", F, 960, 0.85f * 1080, .5f, .5f, 1.5f, 1.5f, 1, true},
        {"earnfreecoins_text.png", F, 960, 0.7f * 1080, .5f, .5f, 1, 1, 1, true},
        {"backbtn.png", F, 0.32f * 1920, 0.13f * 1080, .5f, .5f, 1.2f, 1.2f, 1, true},
        {"innertransparentbg2.png", F, 960, -banner, .5f, .5f, 1, 1, 1, true},
    });

    // The list: 0.35 w by 0.3 h around (w/2, 0.38 h), added after the back
    // button at the default depth, its rows one row height apart from the top.
    engine::ui::ScrollView* list = nullptr;
    // The list is no image, so it is found by its type; if there were several, the last one would
    // be taken.
    for (engine::Node* child : points->getChildren())
        if (auto* view = dynamic_cast<engine::ui::ScrollView*>(child)) list = view;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getLocalZOrder(), 0);
    EXPECT_EQ(list->getContentSize(), engine::Size(0.35f * 1920, 0.3f * 1080));
    EXPECT_EQ(list->getAnchorPoint(), engine::Vec2(.5f, .5f));
    EXPECT_EQ(list->getPosition(), engine::Vec2(960, 0.38f * 1080));
    const engine::Size inner = list->getInnerContainerSize();
    EXPECT_FLOAT_EQ(inner.width, 0.35f * 1920);
    // The content is 712.8 high in a window of 324, so the list has room to scroll.
    EXPECT_FLOAT_EQ(inner.height, 2.2f * 0.3f * 1080);
    const float row = frameSize("innertransparentbg2.png").height;
    // Centres lie 0.5, 2 and 3.5 row heights below the top of the content, which leaves half a row
    // height between neighbours. For rows 100 high they are 662.8, 512.8 and 362.8.
    const struct {
        const char* text;
        float centre;
    } rows[] = {{"Invite Friends", inner.height - row / 2},
                {"Like us on facebook", inner.height - 2 * row},
                {"Follow us on twitter", inner.height - 3.5f * row}};
    for (const auto& r : rows) {
        engine::Label* label = labelReading(list, r.text);
        ASSERT_NE(label, nullptr) << r.text;
        EXPECT_EQ(label->getBMFontFilePath(), "RegularFont2.fnt");
        EXPECT_FLOAT_EQ(label->getScaleX(), 1.5f);
        // The label is a child of its button, so its own position counts from the button's corner
        // and only the button's is in list coordinates.
        engine::Node* button = label->getParent();
        EXPECT_EQ(button->getPosition(), engine::Vec2(inner.width / 2, r.centre)) << r.text;
        EXPECT_EQ(button->getLocalZOrder(), 2) << r.text;
        const engine::Size b = button->getContentSize();
        EXPECT_EQ(label->getPosition(), engine::Vec2(0.6f * b.width, 0.5f * b.height)) << r.text;
    }
    // The award text exists as soon as the screen is built, before any coins are earned.
    engine::Label* award = labelReading(points, "100 Coins Awarded");
    expectBitmap(award, "RegularFont.fnt", 1.5f, engine::Color3B::WHITE);
}

TEST_F(ShopLayoutTest, LeaderboardAsBuilt) {
    LeaderBoard* board = push<LeaderBoard>(LeaderBoard::createScene());
    ASSERT_NE(board, nullptr);
    // The three headings mark the columns at 384, 960 and 1536; the previous and next buttons
    // stand under the outer two. The back button is anchored by its top left corner, which puts it
    // flush in the corner of the screen.
    expectLayout(board, {
        {"BG.jpg", I, 960, 540, .5f, .5f, 1, 1, -2, true},
        {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, -1, true},
        {"transparentbg.png", F, 960, 540, .5f, .5f, 2, 1, 1, true},
        {"backbtn.png", F, 0, 1080, 0, 1, 1, 1, 1, true},
        {"leaderboard_text.png", I, 960, 0.9f * 1080, .5f, .5f, 1, 1, 1, true},
        {"rank_text.png", I, 0.2f * 1920, 0.75f * 1080, .5f, .5f, 1, 1, 1, true},
        {"name_text.png", I, 960, 0.75f * 1080, .5f, .5f, 1, 1, 1, true},
        {"scores.png", I, 0.8f * 1920, 0.75f * 1080, .5f, .5f, .8f, .8f, 1, true},
        {"nextbutton.png", I, 0.8f * 1920, 0.1f * 1080, .5f, .5f, 1.2f, 1.2f, 1, true},
        {"prevbutton.png", I, 0.2f * 1920, 0.1f * 1080, .5f, .5f, 1.2f, 1.2f, 1, true},
    });
}

}  // namespace
