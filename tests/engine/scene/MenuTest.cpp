// Menus and menu items: which item a touch selects, the pressed image while
// held, activation on release over the item, and disabled items.
#include "engine/app/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Texture2D.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// A plain sprite of the given size made in memory.
Sprite* block(int w, int h) {
    // Four bytes per pixel, all 255, give an opaque white image, so block(100, 50) fills 20000
    // bytes. The content is irrelevant to the tests, which look at size, visibility and tint.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4), 255);
    auto* texture = new Texture2D();
    texture->initWithRGBA(pixels.data(), w, h);
    Sprite* sprite = Sprite::createWithTexture(texture);
    // The reference that came with new is given back once the sprite has been made, so the texture
    // stays alive through the sprite's hold on it and not through this helper.
    texture->release();
    return sprite;
}

// Puts an empty scene on the driver's director and steps once, so the scene is already running
// when a test adds a menu and sends touches. It keeps a reference to the driver, which must
// therefore be declared before it and outlive it. The scene pointer is not retained here.
struct MenuScene {
    explicit MenuScene(TestDriver& driver) : driver(driver) {
        scene = Scene::create();
        driver.director()->runWithScene(scene);
        driver.step();
    }
    TestDriver& driver;
    Scene* scene;
};

}  // namespace

// The item keeps its default position, so it is centred on the menu's own position. With the menu
// at (300, 200), a 100 by 50 item covers x from 250 to 350 and y from 175 to 225, which is what
// the three taps probe.
TEST(Menu, AnItemAtTheOriginShowsWhereTheMenuIsPlaced) {
    TestDriver driver;
    MenuScene s(driver);
    int taps = 0;
    auto* item = MenuItemSprite::create(block(100, 50), nullptr, [&](Ref*) { ++taps; });
    Menu* menu = Menu::create(item, nullptr);
    ASSERT_NE(menu, nullptr);
    // A new menu sits at the centre of the design area.
    EXPECT_EQ(menu->getPosition(), Vec2(960, 540));
    menu->setPosition(Vec2(300, 200));
    s.scene->addChild(menu);
    EXPECT_EQ(item->getContentSize(), Size(100, 50));

    driver.tap(Vec2(300, 200));
    EXPECT_EQ(taps, 1);
    driver.tap(Vec2(349, 224));  // just inside the corner
    EXPECT_EQ(taps, 2);
    // The right edge is at 300 + 50 = 350, so x = 352 misses by two units and the count must stay
    // at 2.
    driver.tap(Vec2(352, 200));  // just outside
    EXPECT_EQ(taps, 2);
}

TEST(Menu, PressedImageWhileHeldAndGreyTintWithoutOne) {
    TestDriver driver;
    MenuScene s(driver);
    Sprite* normalA = block(80, 80);
    Sprite* pressedA = block(80, 80);
    auto* withPressed = MenuItemSprite::create(normalA, pressedA);
    Sprite* normalB = block(80, 80);
    auto* withoutPressed = MenuItemSprite::create(normalB, nullptr);
    // Item positions are relative to the menu, which stays at its default place (960, 540). The
    // items therefore end up at world x 760 and 1160, where the touches below land.
    withPressed->setPosition(Vec2(-200, 0));
    withoutPressed->setPosition(Vec2(200, 0));
    Menu* menu = Menu::create(withPressed, withoutPressed);
    s.scene->addChild(menu);

    EXPECT_TRUE(normalA->isVisible());
    EXPECT_FALSE(pressedA->isVisible());
    driver.touchDown(Vec2(760, 540));
    EXPECT_TRUE(withPressed->isSelected());
    EXPECT_FALSE(normalA->isVisible());
    EXPECT_TRUE(pressedA->isVisible());
    driver.touchUp(Vec2(760, 540));
    EXPECT_TRUE(normalA->isVisible());
    EXPECT_FALSE(pressedA->isVisible());

    driver.touchDown(Vec2(1160, 540));
    // With no pressed sprite to swap in, the item keeps its normal sprite visible and tints it
    // half grey. The release must put white back, or the item would stay dark after the first
    // press.
    EXPECT_EQ(normalB->getColor(), Color3B(128, 128, 128));
    EXPECT_TRUE(normalB->isVisible());
    driver.touchUp(Vec2(1160, 540));
    EXPECT_EQ(normalB->getColor(), Color3B::WHITE);
}

// Checks that the item under the finger at release gets the call, provided the touch began on some
// item of the menu. In world space left covers x from 810 to 910 and right from 1010 to 1110, both
// with y from 490 to 590.
TEST(Menu, ReleaseDecidesActivation) {
    TestDriver driver;
    MenuScene s(driver);
    std::vector<std::string> calls;
    auto* left = MenuItemSprite::create(block(100, 100), nullptr, [&](Ref*) { calls.push_back("left"); });
    auto* right = MenuItemSprite::create(block(100, 100), nullptr, [&](Ref*) { calls.push_back("right"); });
    left->setPosition(Vec2(-100, 0));
    right->setPosition(Vec2(100, 0));
    Menu* menu = Menu::create(left, right, nullptr);
    s.scene->addChild(menu);

    struct Case {
        const char* name;
        Vec2 down, up;
        std::vector<std::string> expected;
    } cases[] = {
        {"release on the same item", {860, 540}, {870, 550}, {"left"}},
        {"release outside every item", {860, 540}, {960, 900}, {}},
        {"slide onto the other item", {860, 540}, {1060, 540}, {"right"}},
        {"begin outside: not claimed", {960, 900}, {860, 540}, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        driver.touchDown(c.down);
        // The move comes before the release so the menu can shift its selection to the item now
        // under the finger. In the sliding case the touch goes from 860, on left, to 1060, on
        // right, and just "right" is recorded.
        driver.touchMove(c.up);
        driver.touchUp(c.up);
        EXPECT_EQ(calls, c.expected) << c.name;
        // Whatever the outcome, the menu must let go of its selection at the end of the touch, or
        // the next case would start from a stale one.
        EXPECT_EQ(menu->getSelectedItem(), nullptr) << c.name;
    }
    // A cancelled touch activates nothing.
    calls.clear();
    // The touch is on left when it is cancelled, so a release at this point would have recorded
    // "left". The item must also lose its selected state.
    driver.touchDown(Vec2(860, 540));
    driver.touchCancel(Vec2(860, 540));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(left->isSelected());
}

// Switches off one condition at a time and restores it before the next, so each zero count has a
// single cause. The last tap, with everything on again, shows that the point does hit the item.
TEST(Menu, DisabledHiddenAndDisabledMenuTakeNoTouches) {
    TestDriver driver;
    MenuScene s(driver);
    int taps = 0;
    auto* item = MenuItemSprite::create(block(100, 100), nullptr, [&](Ref*) { ++taps; });
    Menu* menu = Menu::create(item);
    s.scene->addChild(menu);

    item->setEnabled(false);
    driver.tap(Vec2(960, 540));
    EXPECT_EQ(taps, 0);
    item->setEnabled(true);
    item->setVisible(false);
    driver.tap(Vec2(960, 540));
    EXPECT_EQ(taps, 0);
    item->setVisible(true);
    menu->setEnabled(false);
    driver.tap(Vec2(960, 540));
    EXPECT_EQ(taps, 0);
    menu->setEnabled(true);
    driver.tap(Vec2(960, 540));
    EXPECT_EQ(taps, 1);
}

// Both menus sit at the default centre, so their items overlap exactly and z-order 2 against 1
// settles which is hit. A lone "above" in the list also shows that the touch did not travel on to
// the lower menu.
TEST(Menu, TopmostItemWinsAndTheTouchIsSwallowed) {
    TestDriver driver;
    MenuScene s(driver);
    std::vector<std::string> calls;
    auto* below = MenuItemSprite::create(block(100, 100), nullptr, [&](Ref*) { calls.push_back("below"); });
    auto* above = MenuItemSprite::create(block(100, 100), nullptr, [&](Ref*) { calls.push_back("above"); });
    Menu* lower = Menu::create(below);
    Menu* upper = Menu::create(above);
    s.scene->addChild(lower, 1);
    s.scene->addChild(upper, 2);
    driver.tap(Vec2(960, 540));
    EXPECT_EQ(calls, std::vector<std::string>{"above"});
}

TEST(Menu, CallbackMayRemoveTheMenu) {
    TestDriver driver;
    MenuScene s(driver);
    // Declared before the item because the callback captures it by reference. The pointer is
    // filled in after the lambda is built but before the tap reads it.
    Menu* menu = nullptr;
    int taps = 0;
    auto* item = MenuItemSprite::create(block(100, 100), nullptr, [&](Ref*) {
        ++taps;
        menu->removeFromParent();
    });
    menu = Menu::create(item);
    s.scene->addChild(menu);
    driver.tap(Vec2(960, 540));
    // The menu is detached while its own touch handling is still running. One more frame lets
    // deferred releases happen, so a use of the menu or item after its removal would have a chance
    // to show.
    driver.step();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(s.scene->getChildrenCount(), 0u);
}

TEST(Menu, AlignItemsVerticallyStacksTopToBottom) {
    TestDriver driver;
    auto* a = MenuItemSprite::create(block(50, 100), nullptr);
    auto* b = MenuItemSprite::create(block(50, 60), nullptr);
    Menu* menu = Menu::create(a, b);
    menu->alignItemsVertically();
    // Total 100 + 5 + 60 = 165, centred on the menu's origin.
    EXPECT_FLOAT_EQ(a->getPositionY(), 82.5f - 50);
    EXPECT_FLOAT_EQ(b->getPositionY(), 82.5f - 105 - 30);
    EXPECT_FLOAT_EQ(a->getPositionX(), 0);
}

TEST(MenuItemLabel, TakesTheLabelsPlaceAndTintsWhileHeld) {
    TestDriver driver;
    MenuScene s(driver);
    Label* label = Label::createWithBMFont("RegularFont.fnt", "SCORE");
    ASSERT_NE(label, nullptr);
    label->setScale(1.5f);
    label->setPosition(Vec2(400, 300));
    // Measured before the label is handed to the item, as the size the item is expected to take:
    // the label's content size with its 1.5 scale included.
    Size scaled = label->getContentSize() * 1.5f;
    int taps = 0;
    auto* item = MenuItemLabel::create(label, [&](Ref*) { ++taps; });
    EXPECT_EQ(item->getPosition(), Vec2(400, 300));
    EXPECT_FLOAT_EQ(item->getContentSize().width, scaled.width);
    Menu* menu = Menu::create(item);
    // With the menu at the origin, the position the item took from the label is also its world
    // position, so touches at (400, 300) hit it.
    menu->setPosition(Vec2::ZERO);
    s.scene->addChild(menu);

    driver.touchDown(Vec2(400, 300));
    EXPECT_EQ(label->getColor(), Color3B(128, 128, 128));
    driver.touchUp(Vec2(400, 300));
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
    EXPECT_EQ(taps, 1);

    item->setString("HIGHSCORE: 12");
    EXPECT_EQ(item->getString(), "HIGHSCORE: 12");
    // The item must measure itself again when its text changes. Otherwise its touch area would
    // still fit the shorter "SCORE".
    EXPECT_GT(item->getContentSize().width, scaled.width);
}

TEST(MenuItemImage, FromFilesAndFrames) {
    TestDriver driver;
    auto* fromFile = MenuItemImage::create("chevron-down.png", "");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_GT(fromFile->getContentSize().width, 0);
    // An image that can't be loaded makes the whole creation fail with null, so callers have to
    // check the result before using the item.
    EXPECT_EQ(MenuItemImage::create("no-such-image.png", ""), nullptr);
}

// Hit tests keep the item's world-to-node transform between touches; every
// change on the way up to the root must show in the next hit test, exactly
// as a fresh conversion gives it.
TEST(Menu, HitTestsFollowEveryChangeAboveTheItem) {
    TestDriver driver;
    MenuScene s(driver);
    auto* item = MenuItemSprite::create(block(100, 50), nullptr);
    Node* outer = Node::create();
    Node* other = Node::create();
    Menu* menu = Menu::create(item, nullptr);
    menu->setPosition(Vec2(300, 200));
    outer->addChild(menu);
    s.scene->addChild(outer);
    s.scene->addChild(other);
    other->setPosition(Vec2(1000, 0));

    // The item's box in world space, from a conversion made anew each time.
    auto agrees = [&](const char* step) {
        // The probes cover the item's place near (300, 200), the same place shifted by 1000 for
        // the later move under other, and points that scaling may bring in or out of the box.
        const Vec2 probes[] = {Vec2(300, 200), Vec2(349, 224), Vec2(352, 200), Vec2(1300, 200), Vec2(1349, 224),
                               Vec2(600, 400), Vec2(260, 190), Vec2(1260, 190), Vec2(610, 420)};
        for (const Vec2& p : probes) {
            // The inverse is computed again for each probe, so it can't be out of date. It exists
            // because no step sets a scale of zero.
            const AffineTransform fresh = item->getNodeToWorldTransform().inverse();
            const Vec2 local = fresh.apply(p);
            const bool expected = Rect(0, 0, item->getContentSize().width, item->getContentSize().height).containsPoint(local);
            EXPECT_EQ(item->containsWorldPoint(p), expected) << step << " at " << p.x << "," << p.y;
        }
    };
    agrees("first");
    EXPECT_TRUE(item->containsWorldPoint(Vec2(300, 200)));
    // Nothing changed since the last round, so this one exercises the kept transform. Each round
    // also leaves a transform behind that the following change has to make invalid, which is why
    // the changes and checks alternate.
    agrees("unchanged");
    item->setPosition(Vec2(10, 5));
    agrees("item moved");
    item->setAnchorPoint(Vec2(0, 0));
    agrees("item anchor");
    item->setContentSize(Size(60, 20));
    agrees("item size");
    menu->setScale(2);
    agrees("menu scaled");
    menu->setRotation(30);
    agrees("menu rotated");
    outer->setPosition(Vec2(-40, 15));
    agrees("grandparent moved");
    s.scene->setScale(0.5f);
    agrees("scene scaled");
    s.scene->setScale(1);
    menu->setRotation(0);
    menu->setScale(1);
    outer->setPosition(Vec2::ZERO);
    agrees("all back");
    // The item now has its corner at (10, 5) in the menu and measures 60 by 20, so it covers x
    // from 310 to 370 and y from 205 to 225. The probe (315, 210) is inside.
    EXPECT_TRUE(item->containsWorldPoint(Vec2(300 + 10 + 5, 200 + 5 + 5)));

    // Moved under another parent (kept alive while it moves).
    menu->retain();
    menu->removeFromParent();
    other->addChild(menu);
    menu->release();
    agrees("reparented");
    EXPECT_TRUE(item->containsWorldPoint(Vec2(1300 + 10 + 5, 200 + 5 + 5)));
    // The old place must miss. A transform kept from before the move to other, which sits 1000 to
    // the right, would still report a hit here.
    EXPECT_FALSE(item->containsWorldPoint(Vec2(300 + 10 + 5, 200 + 5 + 5)));

    // Taken out of the tree: only its own transforms count then.
    menu->retain();
    menu->removeFromParent();
    agrees("detached");
    EXPECT_TRUE(item->containsWorldPoint(Vec2(300 + 10 + 5, 200 + 5 + 5)));
    // The scale changes while the menu is outside the tree, so the item can't learn of it from a
    // parent at that moment. Adding the menu back has to bring it in.
    s.scene->setScale(0.5f);
    s.scene->addChild(menu);
    menu->release();
    agrees("back in a scaled scene");
    // At half scale the item is just 30 by 10 in world space and has moved, so the point that hit
    // while detached must now miss.
    EXPECT_FALSE(item->containsWorldPoint(Vec2(300 + 10 + 5, 200 + 5 + 5)));
}
