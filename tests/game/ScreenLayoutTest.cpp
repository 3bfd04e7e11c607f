// Where each menu screen puts its images, how large and above what: the
// splash, the poster, the title (with its drop-down panel and credits page),
// the tutorial, the loadout and the rank screen, each as just built, on the
// 1920 by 1080 design screen.
#include "tests/game/LayoutTestSupport.h"
#include "tests/game/TitleTestSupport.h"

#include "Classes/HowToPlay.h"
#include "Classes/Intermediate.h"
#include "Classes/Missions.h"
#include "Classes/Poster.h"
#include "Classes/Rank.h"
#include "Classes/Terrorist.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/storage/UserDefault.h"

#include <vector>

namespace {

using layout::Element;
using layout::expectLayout;
using layout::Source;
constexpr Source F = Source::Frame;
constexpr Source I = Source::File;

// Each test builds a layer with create() and inspects it without running it on the director, so
// positions are those set while building, before any frame has moved a node.
class ScreenLayoutTest : public TitleTestBase {
protected:
    // A label's font, size, alignment and the point where its anchor stands on the screen.
    static void expectLabel(const engine::Label* label, const char* font, float size, float x, float y, float ax,
                            float ay) {
        // ASSERT returns from the function it stands in, so the helper has to be void. The other
        // checks carry the label's text, to tell which label failed.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getTTFConfig().fontFilePath, font) << label->getString();
        EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, size) << label->getString();
        EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER) << label->getString();
        EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(ax, ay)) << label->getString();
        const engine::Size s = label->getContentSize();
        // The anchor is a fraction of the label's box, so it is scaled by the content size before
        // the conversion to screen points. With anchor (.5, 1) and a 600 by 400 box, the point
        // converted is (300, 400), the middle of the top edge. Going through world space takes in
        // the parents' positions, and the half-point tolerance absorbs rounding.
        const engine::Vec2 at = label->convertToWorldSpace(engine::Vec2(ax * s.width, ay * s.height));
        EXPECT_NEAR(at.x, x, 0.5f) << label->getString();
        EXPECT_NEAR(at.y, y, 0.5f) << label->getString();
    }
};

TEST_F(ScreenLayoutTest, SplashAndPoster) {
    engine::RefPtr<Splash> splash(Splash::create());
    // A row reads: image, source, x and y of the anchor point on the screen, anchor x and y, scale
    // x and y, z order, visible. Positions are mostly fractions of the design size written out,
    // such as 918 = 0.85 * 1080 for the poster's title.
    expectLayout(splash.get(), {{"whitebh.jpg", I, 960, 540, .5f, .5f, 1, 1, -2, true}});
    ASSERT_NE(splash->getLogo(), nullptr);
    // One above the white page at -2, so the logo is drawn over it.
    EXPECT_EQ(splash->getLogo()->getLocalZOrder(), -1);
    // Ends any actions the layer began while being built, so none is left over once its layout has
    // been checked. The poster below gets the same treatment.
    splash->stopAllActions();

    engine::RefPtr<Poster> poster(Poster::create());
    expectLayout(poster.get(), {
                                   {"poster.jpg", I, 960, 540, .5f, .5f, 1, 1, -1, true},
                                   {"zarketatitle.png", F, 960, 918, .5f, .5f, 2, 2, 1, true},
                               });
    poster->stopAllActions();
}

TEST_F(ScreenLayoutTest, TitleWithItsPanelAndHiddenCreditsPage) {
    engine::RefPtr<Title> title(Title::create());
    ASSERT_NE(title.get(), nullptr);
    ASSERT_NE(title->getDropDown(), nullptr);
    // The panel's size comes from its image, so the rows for its contents are computed from it
    // instead of being written as fixed points.
    const engine::Size panel = title->getDropDown()->getContentSize();
    // The panel is anchored at 0.2 of its height on the top edge of the screen, so its lower edge
    // lies 0.2 * ph below 1080. With ph = 500, bottom is 980: the chevrons at 0.1 * ph stand at
    // 1030, in sight, while the missions button at 0.3 * ph stands at 1130, above the screen until
    // the panel comes down.
    const float pw = panel.width, ph = panel.height, bottom = 1080 - 0.2f * ph;
    ASSERT_NE(midG, nullptr);
    // Needed for the start/0000 row, whose sprite sits at (960, 570) in the mid-ground's own
    // space. The row wants screen points, so the mid-ground's lower left corner, its centre (960,
    // 540) less half its size, is added. For a 1920 by 1080 image that corner is (0, 0) and the
    // sprite stands at (960, 570).
    const engine::Size mid = midG->getContentSize();
    expectLayout(title.get(), {
        // The panorama: the hills, the mid-ground and the foreground stand on the ground line.
        {"sky.png", I, 960, 540, .5f, .5f, 1, 1, -5, true},
        {"background2.png", I, 960, 0, .5f, 0, 1, 1, -4, true},
        {"background-1.png", I, 960, 0, .5f, 0, 1, 1, -3, true},
        {"background-1.png", I, -960, 0, .5f, 0, 1, 1, -3, true},
        {"mid-ground.png", I, 960, 540, .5f, .5f, 1, 1, -2, true},
        {"mid-ground.png", I, -960, 0, .5f, 0, 1, 1, -2, true},
        {"fore-ground.png", I, 960, 0, .5f, 0, 1, 1, -1, true},
        {"start/0000", F, 960 - 0.5f * mid.width + 960, 540 - 0.5f * mid.height + 570, .5f, .5f, 1, 1, -2, true},
        // The title and the items, each alone in its menu.
        {"zarketatitle.png", F, 960, 918, .5f, .5f, 2, 2, 1, true},
        {"Start_startpage.png", F, 960, 432, .5f, .5f, 1, 1, 1, true},
        {"soundbtn_startpage.png", F, 1824, 972, .5f, .5f, 1, 1, 1, true},
        {"leaderboardicon.png", F, 1824, 540, .5f, .5f, .4f, .4f, 1, true},
        {"earn.png", F, 960, 108, .5f, .5f, 1, 1, 1, true},
        {"howtoplay_startpage.png", F, 1632, 108, .5f, .5f, 1, 1, 1, true},
        // The credits page, hidden; its back button in the top-left corner.
        {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, 3, false},
        {"backbtn.png", F, 0, 1080, 0, 1, 1, 1, 4, false},
        // The panel's lowest fifth peeks from the top-left corner; its buttons in its own space.
        {"dropdownbg.png", I, 0, 1080, 0, .2f, 1, 1, Title::kDropDownZOrder, true},
        {"chevron-down.png", I, 0.5f * pw, bottom + 0.1f * ph, .5f, .5f, 1, 1, Title::kDropDownZOrder, true},
        {"chevron-up.png", I, 0.5f * pw, bottom + 0.1f * ph, .5f, .5f, 1, 1, Title::kDropDownZOrder, false},
        {"missions.png", I, 0.5f * pw, bottom + 0.3f * ph, .5f, .5f, 1, 1, Title::kDropDownZOrder, true},
        {"ibuttonforcredits.png", F, 0.5f * pw, bottom + 0.5f * ph, .5f, .5f, 1, 1, Title::kDropDownZOrder, true},
    });
    // The credits text hangs from the foot of the page, above it.
    const engine::Label* credits = title->getCreditsText();
    // With the top edge anchored at y = 0 the whole text starts below the screen: a block 400 high
    // spans -400 to 0.
    expectLabel(credits, "Vanilla.ttf", 40, 960, 0, .5f, 1);
    EXPECT_EQ(credits->getVerticalAlignment(), engine::TextVAlignment::TOP);
    EXPECT_EQ(credits->getParent(), title->getCreditsBackground());
    // This z order counts only among the children of the credits background, not against the
    // title's other nodes.
    EXPECT_EQ(credits->getLocalZOrder(), 1);
}

TEST_F(ScreenLayoutTest, TutorialAsBuilt) {
    engine::RefPtr<HowToPlay> tutorial(HowToPlay::create());
    ASSERT_NE(tutorial.get(), nullptr);
    expectLayout(tutorial.get(), {
        {"BG.jpg", I, 960, 540, .5f, .5f, 1, 1, -2, true},
        {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, -1, true},
        {"innertransparentbg.png", F, 960, 756, .5f, .5f, 1.6f, .5f, 1, true},
        {"howtoplay_text.png", F, 960, 972, .5f, .5f, 1, 1, 1, true},
        {"zarketatitle.png", F, 960, 540, .5f, .5f, 1, 1, 1, true},
        {"backbtn.png", F, 576, 594, .5f, .5f, 1.2f, 1.2f, 1, true},
        {"playbtn.png", F, 1344, 594, .5f, .5f, 1, 1, 1, true},
        // The overlay, closed: its exit button top-left above its backdrop.
        {"backbtn.png", F, 0, 1080, 0, 1, 1, 1, 5, false},
        {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, 3, false},
    });
    const engine::Label* instruction = tutorial->getInstructionLabel();
    ASSERT_NE(instruction, nullptr);
    // This label uses a bitmap font, so expectLabel, which reads the TTF configuration, does not
    // fit; its size is set by scale instead.
    EXPECT_EQ(instruction->getBMFontFilePath(), "RegularFont.fnt");
    EXPECT_EQ(instruction->getPosition(), engine::Vec2(960, 810));
    EXPECT_FLOAT_EQ(instruction->getScaleX(), 2);
    EXPECT_EQ(instruction->getLocalZOrder(), 2);
    // A static member, so it is reached through the class and not through the tutorial built
    // above; it is read only after create() has run.
    ASSERT_NE(HowToPlay::terrorist, nullptr);
    EXPECT_EQ(HowToPlay::terrorist->getPosition(), engine::Vec2(960, 216));
    EXPECT_FLOAT_EQ(HowToPlay::terrorist->getScaleX(), 1.5f);
    EXPECT_EQ(HowToPlay::terrorist->getLocalZOrder(), 1);
    // The explanations: Vanilla 40, centred and top-aligned.
    int texts = 0;
    // The texts are sought two levels down, as children of the menu's items; children that are not
    // labels are skipped.
    for (engine::Node* item : tutorial->getScrollingMenu()->getChildren())
        for (engine::Node* child : item->getChildren())
            if (auto* text = dynamic_cast<engine::Label*>(child)) {
                ++texts;
                EXPECT_EQ(text->getTTFConfig().fontFilePath, "Vanilla.ttf");
                EXPECT_FLOAT_EQ(text->getTTFConfig().fontSize, 40);
                EXPECT_EQ(text->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
                EXPECT_EQ(text->getVerticalAlignment(), engine::TextVAlignment::TOP);
            }
    // The count keeps the loop from passing without having checked anything, and catches an
    // explanation added or lost.
    EXPECT_EQ(texts, 5);
}

TEST_F(ScreenLayoutTest, LoadoutAsBuilt) {
    engine::RefPtr<Intermediate> loadout(Intermediate::create());
    // The column is laid out in fractions of the height: 972, 810, 648, 486, 270 and 162 are 0.9,
    // 0.75, 0.6, 0.45, 0.25 and 0.15 of 1080.
    expectLayout(loadout.get(), {
        {"BG.jpg", I, 960, 540, .5f, .5f, 1, 1, -2, true},
        {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, -1, true},
        {"innertransparentbg.png", F, 960, 540, .5f, .5f, 1.3f, 1, 1, true},
        {"armyourself_text.png", F, 960, 972, .5f, .5f, 1, 1, 2, true},
        {"armyourself_tnt.png", F, 960, 810, .5f, .5f, 1, 1, 1, true},
        {"selectammunition_text.png", F, 960, 648, .5f, .5f, 1, 1, 1, true},
        {"armyourself_button.png", F, 960, 486, .5f, .5f, 1, 1, 1, true},
        {"armyourself_play.png", F, 960, 270, .5f, .5f, 1, 1, 1, true},
        {"backbtn.png", F, 672, 162, .5f, .5f, 1, 1, 1, true},
    });
}

TEST_F(ScreenLayoutTest, RankScreenAsBuilt) {
    // The stored values must be in place before the screen is built. The second lieutenant icon
    // expected in the table goes with rank 1.
    engine::UserDefault::getInstance()->setIntegerForKey("rank", 1);
    engine::UserDefault::getInstance()->setIntegerForKey("all_games_kill", 120);
    // Drops an instance left by earlier code, so that the next use of Missions starts afresh after
    // the values above were stored.
    Missions::destroyInstance();
    engine::RefPtr<Rank> rank(Rank::create());
    ASSERT_NE(rank.get(), nullptr);
    // The icon box stands with its foot at y = 540, and the rank icon is centred in it, half a box
    // height higher: for a box 200 high, at 640.
    const float box =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("missionsiconbox.png")->getOriginalSize().height;
    expectLayout(rank.get(), {
        {"BG.jpg", I, 960, 540, .5f, .5f, 1, 1, -2, true},
        {"ashbg.png", I, 960, 540, .5f, .5f, 1, 1, 1, true},
        {"transparentbg.png", F, 960, 540, .5f, .5f, 1, 1, 1, true},
        {"transparentbg.png", F, 960, 540, .5f, 0, 1, .4f, 1, true},
        {"innertransparentbg2.png", F, 960, 432, .5f, .5f, 1, 1, 1, true},
        {"rankformissions.png", F, 960, 1026, .5f, .5f, 1, 1, 2, true},
        // Back hangs left of 0.35w, play starts right of 0.65w, both standing on 0.1h.
        {"backbtn.png", F, 672, 108, 1, 0, 1.3f, 1.3f, 2, true},
        {"playbtn.png", F, 1248, 108, 0, 0, 1, 1, 2, true},
        {"missionsiconbox.png", F, 960, 540, .5f, 0, 1, 1, 2, true},
        {"secondlieutenanticon.png", F, 960, 540 + 0.5f * box, .5f, .5f, 1.2f, 1.2f, 2, true},
    });
    expectLabel(rank->getRankTitleLabel(), "Vanilla.ttf", 40, 960, 864, .5f, .5f);
    const engine::Label* total = rank->getTotalLabel();
    ASSERT_NE(total, nullptr);
    const engine::Size panel = total->getParent()->getContentSize();
    // getPosition is relative to the parent, so the expected point is a fraction of the panel and
    // not a screen point.
    EXPECT_EQ(total->getPosition(), engine::Vec2(0.07f * panel.width, 0.5f * panel.height));
    EXPECT_EQ(total->getAnchorPoint(), engine::Vec2(0, 0.5f));
    // The count follows the end of the total's text, so it shifts when that text grows. With a
    // panel 1000 wide and a total 300 wide, the total runs from 70 to 370 and the count is placed
    // at 400, a gap of 0.03 of the panel.
    EXPECT_EQ(rank->getCountLabel()->getPosition(),
              engine::Vec2(0.1f * panel.width + total->getContentSize().width, 0.5f * panel.height));
    EXPECT_EQ(total->getLocalZOrder(), 1);
    EXPECT_EQ(rank->getCountLabel()->getLocalZOrder(), 3);
    // A braced list in a range-for must deduce a single element type, hence the cast to the const
    // pointer type that total already has.
    for (const engine::Label* label : {total, static_cast<const engine::Label*>(rank->getCountLabel())}) {
        EXPECT_EQ(label->getTextColor(), engine::Color4B(235, 245, 73, 255));
        EXPECT_EQ(label->getOutlineColor(), engine::Color4B(163, 98, 10, 255));
        EXPECT_EQ(label->getOutlineSize(), 4);
    }
    EXPECT_EQ(rank->getRankTitleLabel()->getOutlineColor(), engine::Color4B(45, 199, 15, 255));
    EXPECT_EQ(rank->getRankTitleLabel()->getOutlineSize(), 6);
    const engine::Label* line = rank->getNextMissionLabel();
    EXPECT_EQ(line->getOutlineColor(), engine::Color4B(0, 0, 255, 255));
    EXPECT_EQ(line->getOutlineSize(), 4);
    EXPECT_EQ(line->getLocalZOrder(), 3);
    EXPECT_NEAR(line->getPositionY(), 0.6f * line->getContentSize().height, 0.01f);
}

}  // namespace

namespace {

// How an item looks while a finger is held on it: the grey tint of a pressed
// copy, or its own look where the screen gives it no pressed image.
struct PressedCase {
    // Key for build(), which picks the scene to run.
    const char* screen;
    // Frame shown by the item's normal image, by which itemShowing() finds it.
    const char* frame;
    // True expects half grey (128, 128, 128) while held, false plain white, meaning no tint.
    bool tinted;
};

// Lets GoogleTest print a failing case as, say, "title earn.png" instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const PressedCase& c) { return os << c.screen << " " << c.frame; }

// The fixture base already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PressedLookTest : public ScreenLayoutTest, public ::testing::WithParamInterface<PressedCase> {
protected:
    // Any name other than the first three falls through to the rank screen, so a misspelt screen
    // in the table ends up there.
    static engine::Scene* build(const std::string& screen) {
        if (screen == "title") return Title::createScene();
        if (screen == "tutorial") return HowToPlay::createScene();
        if (screen == "loadout") return Intermediate::createScene();
        return Rank::createScene();
    }
    // Searches depth first, the node itself before its children, and returns the first match or
    // null. Visibility is not looked at, so where two items show the same frame, as the tutorial's
    // two back buttons do, child order decides.
    static engine::MenuItemSprite* itemShowing(engine::Node* node, const std::string& frame) {
        if (auto* item = dynamic_cast<engine::MenuItemSprite*>(node))
            if (shows(dynamic_cast<engine::Sprite*>(item->getNormalImage()), frame)) return item;
        for (engine::Node* child : node->getChildren())
            if (engine::MenuItemSprite* found = itemShowing(child, frame)) return found;
        return nullptr;
    }
};

TEST_P(PressedLookTest, HeldItemShowsItsPressedLook) {
    const PressedCase& c = GetParam();
    // Unlike the layout tests, this one runs the scene, since the touch has to reach an item on a
    // running screen.
    driver->director()->runWithScene(build(c.screen));
    driver->step(2);
    engine::MenuItemSprite* item = itemShowing(driver->runningScene(), c.frame);
    ASSERT_NE(item, nullptr);
    driver->touchDown(centreOf(item));
    driver->step();
    // Without this check an item the touch never reached would pass the untinted cases, as its
    // normal image is white anyway.
    ASSERT_TRUE(item->isSelected());
    const engine::Node* selected = item->getSelectedImage();
    // An item may lack a selected image, or have one that is not on show; in both cases its normal
    // image is what the player sees.
    const engine::Node* shown = selected && selected->isVisible() ? selected : item->getNormalImage();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->getColor(), c.tinted ? engine::Color3B(128, 128, 128) : engine::Color3B(255, 255, 255));
    // Cancelling releases the item without activating it. Lifting the finger on it would count as
    // a press and run the button's action.
    driver->touchCancel(centreOf(item));
    driver->step();
}

// The look belongs to the pair of screen and frame, not to the frame alone: playbtn.png stays
// plain on the tutorial but turns grey on the rank screen, and backbtn.png differs in the same
// way.
INSTANTIATE_TEST_SUITE_P(
    Items, PressedLookTest,
    ::testing::Values(PressedCase{"title", "Start_startpage.png", true}, PressedCase{"title", "earn.png", true},
                      PressedCase{"title", "leaderboardicon.png", true},
                      PressedCase{"title", "soundbtn_startpage.png", true},
                      PressedCase{"title", "howtoplay_startpage.png", false},
                      PressedCase{"tutorial", "backbtn.png", false}, PressedCase{"tutorial", "playbtn.png", false},
                      PressedCase{"loadout", "armyourself_button.png", true},
                      PressedCase{"loadout", "armyourself_play.png", true},
                      // No pressed look is named for it: the grey copy every menu item has by default.
                      PressedCase{"loadout", "backbtn.png", true}, PressedCase{"rank", "backbtn.png", true},
                      PressedCase{"rank", "playbtn.png", true}));

}  // namespace
