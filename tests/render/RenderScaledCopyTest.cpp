// The software backend draws upright images from copies scaled once to the
// output: the pixels match what scaling on every frame gave, the copies
// follow a change of scale, an opaque image over the whole output stands in
// for the clear, and the overlay node is drawn over the scene.
#include "RenderSupport.h"

#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/scene/Layer.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace rendertest;

namespace {

// Left half red, right half green, 20 x 10 design units.
Sprite* halves(std::uint8_t alpha) {
    Texture2D* t = makeTexture(20, 10, [alpha](int x, int) {
        return x < 10 ? Color4B(255, 0, 0, alpha) : Color4B(0, 255, 0, alpha);
    });
    return Sprite::createWithTexture(t);
}

TEST(RenderScaledCopy, AScaledImageKeepsItsPixelsAndFollowsAChangeOfScale) {
    Stage stage(Size(200, 100), Size(600, 300));  // three output pixels per design unit
    Sprite* s = halves(255);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(Vec2(10, 10));
    stage.scene->addChild(s);
    stage.frame(2);
    // 20 x 10 design units at (10, 10) from the bottom: output x 30..90, y 240..270.
    EXPECT_TRUE(near(stage.at(31, 255), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(stage.at(88, 255), Color4B(0, 255, 0, 255)));
    EXPECT_EQ(stage.at(91, 255), Color4B(0, 0, 0, 255));
    EXPECT_EQ(stage.at(60, 239), Color4B(0, 0, 0, 255));
    // Now two output pixels a unit: the copy made at three times the size must not be reused.
    stage.driver->director()->getOpenGLView()->setDesignResolutionSize(300, 150, ResolutionPolicy::EXACT_FIT);
    stage.frame();
    // Output x 20..60, y 260..280.
    EXPECT_TRUE(near(stage.at(21, 270), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(stage.at(58, 270), Color4B(0, 255, 0, 255)));
    EXPECT_EQ(stage.at(61, 270), Color4B(0, 0, 0, 255));
    EXPECT_EQ(stage.at(40, 259), Color4B(0, 0, 0, 255));
}

TEST(RenderScaledCopy, AnOpaqueImageOverTheWholeOutputStandsInForTheClear) {
    struct Case {
        std::uint8_t alpha;
        int skipped;
    } cases[] = {{255, 1}, {128, 0}};
    for (const Case& c : cases) {
        Stage stage(Size(200, 100), Size(300, 150));
        stage.offscreen->setClearColor(Color4B(0, 0, 255, 255));
        Sprite* s = halves(c.alpha);
        s->setAnchorPoint(Vec2(0, 0));
        s->setScale(10);  // 200 x 100: the whole design area
        stage.scene->addChild(s);
        stage.frame(2);
        EXPECT_EQ(stage.offscreen->getLastFrameStats().skippedClears, c.skipped) << int(c.alpha);
        const Color4B left = stage.at(10, 75);
        if (c.alpha == 255) {
            EXPECT_TRUE(near(left, Color4B(255, 0, 0, 255)));
        } else {
            // Half red over the blue clear.
            EXPECT_TRUE(near(left, Color4B(128, 0, 127, 255), 4)) << int(left.r) << "," << int(left.b);
        }
    }
}

TEST(RenderScaledCopy, TheOverlayIsDrawnOverTheScene) {
    Stage stage;
    LayerColor* back = LayerColor::create(Color4B(0, 0, 255, 255));
    stage.scene->addChild(back);
    LayerColor* corner = LayerColor::create(Color4B(255, 0, 0, 255), 20, 10);
    corner->setPosition(Vec2(0, 90));
    stage.offscreen->setOverlay(corner);
    stage.frame();
    EXPECT_EQ(stage.at(5, 5), Color4B(255, 0, 0, 255));
    EXPECT_EQ(stage.at(50, 50), Color4B(0, 0, 255, 255));
    stage.offscreen->setOverlay(nullptr);
    stage.frame();
    EXPECT_EQ(stage.at(5, 5), Color4B(0, 0, 255, 255));
}

}  // namespace
