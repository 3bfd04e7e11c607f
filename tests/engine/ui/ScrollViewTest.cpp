// The vertical scroll view: children in the inner container, dragging,
// clipping of touches, and rows (buttons) that lose their touch to a drag.
#include "engine/app/Director.h"
#include "engine/render/Clipping.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestDriver.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using engine::ui::Button;
using engine::ui::ScrollView;
using engine::ui::Widget;

namespace {

// A 400 x 300 view centred at (960, 540), container 400 x 660, one row
// button at the container's top.
struct Fixture {
    explicit Fixture(TestDriver& d) : driver(d) {
        scene = Scene::create();
        driver.director()->runWithScene(scene);
        driver.step();
        view = ScrollView::create();
        view->setDirection(ScrollView::Direction::VERTICAL);
        view->setContentSize(Size(400, 300));
        view->setInnerContainerSize(Size(400, 660));
        view->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        view->setPosition(Vec2(960, 540));
        row = Button::create("chevron-down.png");
        row->setPosition(Vec2(200, 660 - row->getContentSize().height / 2));
        view->addChild(row, 2);
        row->addTouchEventListener([this](Ref*, Widget::TouchEventType t) { events.push_back(t); });
        scene->addChild(view);
    }
    // World position of the row's centre.
    Vec2 rowCentre() const { return row->convertToWorldSpaceAR(Vec2::ZERO); }

    TestDriver& driver;
    Scene* scene;
    ScrollView* view;
    Button* row;
    std::vector<Widget::TouchEventType> events;
};

}  // namespace

TEST(ScrollView, ChildrenGoIntoTheContainerWhichStartsAtTheTop) {
    TestDriver driver;
    Fixture f(driver);
    EXPECT_EQ(f.row->getParent(), f.view->getInnerContainer());
    EXPECT_EQ(f.view->getInnerContainerSize(), Size(400, 660));
    EXPECT_EQ(f.view->getInnerContainerPosition(), Vec2(0, -360));
    // The container never gets smaller than the view.
    f.view->setInnerContainerSize(Size(100, 100));
    EXPECT_EQ(f.view->getInnerContainerSize(), Size(400, 300));
}

TEST(ScrollView, DragScrollsWithinTheEnds) {
    TestDriver driver;
    Fixture f(driver);
    f.view->setInertiaScrollEnabled(false);
    driver.touchDown(Vec2(960, 450));
    driver.touchMove(Vec2(960, 500));
    driver.touchMove(Vec2(960, 600));
    driver.touchUp(Vec2(960, 600));
    EXPECT_FLOAT_EQ(f.view->getInnerContainerPosition().y, -360 + 150);
    // Without bouncing the container stops at its bottom end.
    driver.touchDown(Vec2(960, 400));
    driver.touchMove(Vec2(960, 690));
    driver.touchUp(Vec2(960, 690));
    EXPECT_FLOAT_EQ(f.view->getInnerContainerPosition().y, 0);
    // Sideways moves do nothing to a vertical view.
    driver.touchDown(Vec2(900, 500));
    driver.touchMove(Vec2(1100, 500));
    driver.touchUp(Vec2(1100, 500));
    EXPECT_EQ(f.view->getInnerContainerPosition(), Vec2(0, 0));
}

TEST(ScrollView, BounceSpringsBackAfterRelease) {
    TestDriver driver;
    Fixture f(driver);
    f.view->setBounceEnabled(true);
    driver.touchDown(Vec2(960, 500));
    driver.touchMove(Vec2(960, 420));  // pull the top end down, past it
    EXPECT_LT(f.view->getInnerContainerPosition().y, -360);
    driver.touchUp(Vec2(960, 420));
    driver.advance(2);
    EXPECT_FLOAT_EQ(f.view->getInnerContainerPosition().y, -360);
}

TEST(ScrollView, ATapOnARowStillPressesIt) {
    TestDriver driver;
    Fixture f(driver);
    Vec2 p = f.rowCentre();
    driver.touchDown(p);
    driver.touchMove(p + Vec2(0, 3));
    driver.touchUp(p + Vec2(0, 3));
    using T = Widget::TouchEventType;
    EXPECT_EQ(f.events, (std::vector<T>{T::BEGAN, T::MOVED, T::ENDED}));
    EXPECT_FLOAT_EQ(f.view->getInnerContainerPosition().y, -360);
}

TEST(ScrollView, DraggingFromARowScrollsAndCancelsTheRow) {
    TestDriver driver;
    Fixture f(driver);
    f.view->setInertiaScrollEnabled(false);
    Vec2 p = f.rowCentre();
    driver.touchDown(p);
    driver.touchMove(p + Vec2(0, 40));
    EXPECT_FALSE(f.row->isHighlighted());
    driver.touchUp(p + Vec2(0, 40));
    ASSERT_FALSE(f.events.empty());
    EXPECT_EQ(f.events.back(), Widget::TouchEventType::CANCELED);
    EXPECT_GT(f.view->getInnerContainerPosition().y, -360);
}

TEST(ScrollView, ClippedRowsAreNotTouchable) {
    TestDriver driver;
    Fixture f(driver);
    // A row scrolled out of the view is still in the tree but cut off.
    auto* hidden = Button::create("chevron-down.png");
    hidden->setPosition(Vec2(200, 30));  // container bottom: below the view at the start
    int touched = 0;
    hidden->addTouchEventListener([&](Ref*, Widget::TouchEventType) { ++touched; });
    f.view->addChild(hidden);
    Vec2 where = hidden->convertToWorldSpaceAR(Vec2::ZERO);
    ASSERT_LT(where.y, 540 - 150);
    EXPECT_FALSE(isPointInsideClipping(hidden, where));
    driver.tap(where);
    EXPECT_EQ(touched, 0);
    f.view->setClippingEnabled(false);
    driver.tap(where);
    EXPECT_GT(touched, 0);
}

TEST(ScrollView, ClippingRectIsTheViewInWorldSpace) {
    TestDriver driver;
    Fixture f(driver);
    EXPECT_EQ(f.view->getClippingRectInWorld(), Rect(760, 390, 400, 300));
    Rect clip;
    ASSERT_TRUE(clippingRectForNode(f.row, &clip));
    EXPECT_EQ(clip, Rect(760, 390, 400, 300));
    EXPECT_FALSE(clippingRectForNode(f.view, &clip));
}

// The indicator along the right edge: the thumb is to the track as the view is
// to the container, at the top with the container's top in view and at the
// bottom with its bottom in view; nothing shows when there is nothing to scroll.
TEST(ScrollView, IndicatorShowsWhichPartOfTheContainerIsInView) {
    TestDriver driver;
    Fixture f(driver);
    LayerColor* track = f.view->getScrollBarTrack();
    LayerColor* thumb = f.view->getScrollBarThumb();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(track->getParent(), f.view);
    EXPECT_EQ(thumb->getParent(), f.view);
    const float m = ScrollView::kScrollBarMargin, bar = ScrollView::kScrollBarWidth;
    const float trackHeight = 300 - 2 * m;
    EXPECT_TRUE(track->isVisible());
    EXPECT_TRUE(thumb->isVisible());
    EXPECT_FLOAT_EQ(track->getPositionX(), 400 - ScrollView::kScrollBarInset - bar);
    EXPECT_FLOAT_EQ(track->getContentSize().height, trackHeight);
    const float thumbHeight = trackHeight * 300 / 660;
    EXPECT_FLOAT_EQ(thumb->getContentSize().height, thumbHeight);

    struct Case {
        const char* where;
        float percent;     // 0 top .. 100 bottom
        float thumbBottom; // in the view's coordinates
    };
    const Case cases[] = {
        {"top", 0, m + trackHeight - thumbHeight},
        {"middle", 50, m + (trackHeight - thumbHeight) / 2},
        {"bottom", 100, m},
    };
    for (const Case& c : cases) {
        f.view->jumpToPercentVertical(c.percent);
        EXPECT_NEAR(thumb->getPositionY(), c.thumbBottom, 0.01f) << c.where;
        EXPECT_FLOAT_EQ(thumb->getPositionX(), 400 - ScrollView::kScrollBarInset - bar) << c.where;
    }
    // A drag moves the thumb with the container (from the next frame on).
    f.view->jumpToTop();
    f.view->setInertiaScrollEnabled(false);
    driver.touchDown(Vec2(960, 450));
    driver.touchMove(Vec2(960, 500));
    driver.touchMove(Vec2(960, 630));
    driver.touchUp(Vec2(960, 630));
    driver.step();
    const float along = 180.0f / 360.0f;  // the container moved half of its travel
    EXPECT_NEAR(thumb->getPositionY(), m + (trackHeight - thumbHeight) * (1 - along), 0.01f);

    // Pulled past an end, the thumb stays at that end of the track.
    f.view->setInnerContainerPosition(Vec2(0, 40));
    EXPECT_NEAR(thumb->getPositionY(), m, 0.01f);
    // A very long container keeps a thumb a finger can see.
    f.view->setInnerContainerSize(Size(400, 30000));
    EXPECT_FLOAT_EQ(thumb->getContentSize().height, ScrollView::kScrollBarMinThumb);

    // Nothing to scroll, or the bar switched off: no indicator.
    f.view->setInnerContainerSize(Size(400, 300));
    EXPECT_FALSE(track->isVisible());
    EXPECT_FALSE(thumb->isVisible());
    f.view->setInnerContainerSize(Size(400, 660));
    EXPECT_TRUE(thumb->isVisible());
    f.view->setScrollBarEnabled(false);
    EXPECT_FALSE(track->isVisible());
    EXPECT_FALSE(thumb->isVisible());
}
