// The UI button: touch event types, pressed image, enabled and touchable
// flags, blocking touches below it, and nine-slice layout.
#include "engine/app/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/testing/TestDriver.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using engine::ui::Button;
using engine::ui::Scale9Sprite;
using engine::ui::Widget;

namespace {

using Events = std::vector<Widget::TouchEventType>;
constexpr auto BEGAN = Widget::TouchEventType::BEGAN;
constexpr auto MOVED = Widget::TouchEventType::MOVED;
constexpr auto ENDED = Widget::TouchEventType::ENDED;
constexpr auto CANCELED = Widget::TouchEventType::CANCELED;

Scene* runScene(TestDriver& driver) {
    Scene* scene = Scene::create();
    driver.director()->runWithScene(scene);
    driver.step();
    return scene;
}

// A layer that counts the touches that reach it.
class CountingLayer : public Layer {
public:
    // Supplies the static create() through which the test below makes its layer.
    ZK_CREATE_FUNC(CountingLayer)
    bool init() override {
        Layer::init();
        // Touch delivery has to be switched on, or the counter would stay at 0 and the blocking
        // checks would prove nothing.
        setTouchEnabled(true);
        return true;
    }
    bool onTouchBegan(Touch*, Event*) override {
        ++touches;
        return true;
    }
    int touches = 0;
};

// Builds an opaque white frame in memory, so the slicing tests know its exact size without an
// image file. A 30 by 30 frame takes 30 * 30 * 4 = 3600 bytes of pixels.
SpriteFrame* frameOfSize(int w, int h) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4), 255);
    auto* texture = new Texture2D();
    texture->initWithRGBA(pixels.data(), w, h);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
    // Gives up the reference held since new. The frame keeps its own, so the texture lives as long
    // as the frame does.
    texture->release();
    return frame;
}

}  // namespace

TEST(Button, TouchEventTypesFollowTheFinger) {
    TestDriver driver;
    Scene* scene = runScene(driver);
    Button* button = Button::create("chevron-down.png", "chevron-up.png");
    ASSERT_NE(button, nullptr);
    button->setPosition(Vec2(500, 500));
    scene->addChild(button);
    Size size = button->getContentSize();
    // An image that failed to load could leave an empty hit area, and the touches below would then
    // mean nothing.
    ASSERT_GT(size.width, 0);
    Events events;
    button->addTouchEventListener([&](Ref* sender, Widget::TouchEventType type) {
        EXPECT_EQ(sender, button);
        events.push_back(type);
    });

    // What ends a touch depends on where it is released: inside gives ENDED, outside CANCELED. A
    // touch that began outside belongs to something else, so moving onto the button sends nothing,
    // not even MOVED.
    struct Case {
        const char* name;
        Vec2 down, move, up;
        Events expected;
    } cases[] = {
        {"tap", {500, 500}, {502, 501}, {502, 501}, {BEGAN, MOVED, ENDED}},
        {"slide off and release outside", {500, 500}, {900, 900}, {900, 900}, {BEGAN, MOVED, CANCELED}},
        {"begin outside", {900, 900}, {500, 500}, {500, 500}, {}},
    };
    for (const Case& c : cases) {
        events.clear();
        driver.touchDown(c.down);
        driver.touchMove(c.move);
        driver.touchUp(c.up);
        EXPECT_EQ(events, c.expected) << c.name;
        // Whichever way the touch ended, the button must not stay drawn as pressed.
        EXPECT_FALSE(button->isHighlighted()) << c.name;
    }
}

TEST(Button, PressedImageShowsWhileHeld) {
    TestDriver driver;
    Scene* scene = runScene(driver);
    Button* button = Button::create("chevron-down.png", "chevron-up.png");
    button->setPosition(Vec2(500, 500));
    scene->addChild(button);
    // The button has one renderer per state and shows one at a time, so the test follows which of
    // the two is visible.
    Scale9Sprite* normal = button->getRendererNormal();
    Scale9Sprite* pressed = button->getRendererClicked();
    ASSERT_NE(pressed, nullptr);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(pressed->isVisible());
    driver.touchDown(Vec2(500, 500));
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(pressed->isVisible());
    driver.touchMove(Vec2(1500, 500));  // off the button: normal again
    EXPECT_TRUE(normal->isVisible());
    // Sliding off did not end the touch, so coming back shows the pressed image again.
    driver.touchMove(Vec2(501, 500));
    EXPECT_TRUE(pressed->isVisible());
    driver.touchUp(Vec2(501, 500));
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(pressed->isVisible());
}

TEST(Button, BlocksTouchesBelowUnlessDisabledOrNotTouchable) {
    TestDriver driver;
    Scene* scene = runScene(driver);
    CountingLayer* below = CountingLayer::create();
    // Order 0 puts the layer beneath the button at order 1. Its count rises only when the button
    // lets a touch through, so the expected values run 0, 1, 2, 3.
    scene->addChild(below, 0);
    // No listener of its own: it still takes the touches over its area.
    Button* backdrop = Button::create("ashbg.png");
    ASSERT_NE(backdrop, nullptr);
    backdrop->setPosition(Vec2(960, 540));
    scene->addChild(backdrop, 1);

    driver.tap(Vec2(960, 540));
    EXPECT_EQ(below->touches, 0);
    // Each step turns off one condition and restores it before the next, so every tap that gets
    // through has a single cause.
    backdrop->setVisible(false);
    driver.tap(Vec2(960, 540));
    EXPECT_EQ(below->touches, 1);
    backdrop->setVisible(true);
    backdrop->setTouchEnabled(false);
    driver.tap(Vec2(960, 540));
    EXPECT_EQ(below->touches, 2);
    backdrop->setTouchEnabled(true);
    backdrop->setEnabled(false);
    driver.tap(Vec2(960, 540));
    EXPECT_EQ(below->touches, 3);
}

TEST(Button, DisabledButtonSendsNothing) {
    TestDriver driver;
    Scene* scene = runScene(driver);
    Button* button = Button::create("chevron-down.png");
    button->setPosition(Vec2(500, 500));
    scene->addChild(button);
    int events = 0;
    button->addTouchEventListener([&](Ref*, Widget::TouchEventType) { ++events; });
    button->setEnabled(false);
    driver.tap(Vec2(500, 500));
    // Not even CANCELED is sent, since a touch that starts on a disabled button is never taken.
    EXPECT_EQ(events, 0);
    // Disabled while held: the release does not count as a press.
    button->setEnabled(true);
    Events seen;
    button->addTouchEventListener([&](Ref*, Widget::TouchEventType t) { seen.push_back(t); });
    driver.touchDown(Vec2(500, 500));
    // The sequence has to be closed with CANCELED so that the listener can undo what it did on
    // BEGAN. The check comes after the release, so it does not fix which of the two calls sends
    // it.
    button->setEnabled(false);
    driver.touchUp(Vec2(500, 500));
    EXPECT_EQ(seen, (Events{BEGAN, CANCELED}));
}

TEST(Button, HandlerMayRemoveTheButton) {
    TestDriver driver;
    Scene* scene = runScene(driver);
    Button* button = Button::create("chevron-down.png");
    button->setPosition(Vec2(500, 500));
    scene->addChild(button);
    int ended = 0;
    button->addTouchEventListener([&](Ref* sender, Widget::TouchEventType t) {
        // Acts on the release alone, so the button is removed while its last event is still being
        // delivered.
        if (t != ENDED) return;
        ++ended;
        // The scene gives up its reference while the button's own code is still on the call stack.
        // The button therefore has to stay alive until the handler has returned.
        static_cast<Node*>(sender)->removeFromParent();
    });
    driver.tap(Vec2(500, 500));
    // One more frame would expose anything that still refers to the removed button.
    driver.step();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST(Button, SizeWithAndWithoutNineSlice) {
    TestDriver driver;
    Scene* scene = runScene(driver);
    Button* button = Button::create("chevron-down.png");
    // The image's own size, taken before any change as the value to compare with.
    Size image = button->getVirtualRendererSize();
    // Without slicing a size is ignored: the button keeps its image's size.
    button->setContentSize(Size(574, 924));
    EXPECT_EQ(button->getContentSize(), image);
    // The size asked for earlier was remembered, so switching slicing on applies it without a
    // second setContentSize().
    button->setScale9Enabled(true);
    EXPECT_EQ(button->getContentSize(), Size(574, 924));
    EXPECT_EQ(button->getRendererNormal()->getContentSize(), Size(574, 924));
    // The renderer sits at the centre of the button: 574 / 2 = 287 and 924 / 2 = 462.
    EXPECT_EQ(button->getRendererNormal()->getPosition(), Vec2(287, 462));
    // Hit area follows the size.
    button->setPosition(Vec2(960, 540));
    scene->addChild(button);
    int began = 0;
    button->addTouchEventListener([&](Ref*, Widget::TouchEventType t) { began += t == BEGAN; });
    // Half the size is 287 by 462, so this point lies 7 and 12 units inside the top right corner
    // and hits only if the touch area grew with the size.
    driver.tap(Vec2(960 + 280, 540 + 450));
    EXPECT_EQ(began, 1);
}

TEST(Scale9Sprite, CornersKeepTheirSizeAndEdgesStretch) {
    TestDriver driver;
    // The rectangle marks the stretchable centre: 10 pixels in from each side of a 30 pixel image,
    // which leaves corners of 10 by 10.
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frameOfSize(30, 30), Rect(10, 10, 10, 10));
    ASSERT_NE(sprite, nullptr);
    sprite->setContentSize(Size(100, 60));
    const auto& slices = sprite->getSlices();
    // Slices run row by row from the top left, so 0 is the top left corner, 4 the centre and 8 the
    // bottom right. Frame rectangles count y downwards and destinations upwards, so the top row
    // lands at 60 - 10 = 50.
    ASSERT_EQ(slices.size(), 9u);
    // Top-left corner: frame (0,0)-(10,10) -> node (0, 50)-(10, 60).
    EXPECT_EQ(slices[0].frameRect, Rect(0, 0, 10, 10));
    EXPECT_EQ(slices[0].dest, Rect(0, 50, 10, 10));
    // Top edge stretches across.
    EXPECT_EQ(slices[1].dest, Rect(10, 50, 80, 10));
    // Centre stretches both ways.
    EXPECT_EQ(slices[4].frameRect, Rect(10, 10, 10, 10));
    // What the corners leave over: 100 - 20 = 80 across and 60 - 20 = 40 up.
    EXPECT_EQ(slices[4].dest, Rect(10, 10, 80, 40));
    // Bottom-right corner.
    EXPECT_EQ(slices[8].dest, Rect(90, 0, 10, 10));

    // Smaller than the corners: they shrink together and do not overlap.
    sprite->setContentSize(Size(10, 60));
    const auto& small = sprite->getSlices();
    // Two corners of 10 need 20 but only 10 is available, so each shrinks to 5 and the right one
    // ends exactly at 10.
    EXPECT_EQ(small[0].dest.size.width, 5);
    EXPECT_EQ(small.back().dest.getMaxX(), 10);

    // No insets: the middle third.
    Scale9Sprite* thirds = Scale9Sprite::createWithSpriteFrame(frameOfSize(30, 30));
    thirds->setContentSize(Size(90, 90));
    // A third of 30 is 10, so the corners are 10 by 10 and the top row starts at 90 - 10 = 80.
    EXPECT_EQ(thirds->getSlices()[0].dest, Rect(0, 80, 10, 10));
}
