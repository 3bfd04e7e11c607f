// The software backend draws upright images from copies scaled once to the
// output: the pixels match what scaling on every frame gave, the copies
// follow a change of scale, an opaque image over the whole output stands in
// for the clear, and the overlay node is drawn over the scene.
#include "RenderSupport.h"

#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/testing/TempDir.h"

#include <SDL_image.h>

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

// A large image file drawn only through whole-image scaled copies is never
// uploaded at full size; draws a copy cannot serve (a part of it, its own
// size, turned) still show its pixels.
TEST(RenderScaledCopy, ALargeImageFileDrawnScaledAndThenOtherwiseKeepsItsPixels) {
    engine::TempDir dir("zk-render-large");
    const std::string file = dir.path() + "/large.png";
    {
        // Left half red, right half green, 600 x 600 pixels.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 600, 600, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr);
        for (int y = 0; y < 600; ++y) {
            auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            for (int x = 0; x < 600; ++x) {
                std::uint8_t* p = row + x * 4;
                p[0] = x < 300 ? 255 : 0;
                p[1] = x < 300 ? 0 : 255;
                p[2] = 0;
                p[3] = 255;
            }
        }
        ASSERT_EQ(IMG_SavePNG(surface, file.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(surface);
    }
    Stage stage(Size(1200, 600), Size(300, 150));  // a quarter pixel per design unit
    Sprite* s = Sprite::create(file);
    ASSERT_NE(s, nullptr);
    s->setAnchorPoint(Vec2(0, 0));
    stage.scene->addChild(s);
    stage.frame(2);
    // 600 x 600 units: output x 0..150, y 0..150.
    EXPECT_TRUE(near(stage.at(10, 75), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(stage.at(140, 75), Color4B(0, 255, 0, 255)));
    EXPECT_EQ(stage.at(160, 75), Color4B(0, 0, 0, 255));
    // New sizes frame after frame: still drawn right.
    for (float scale : {0.5f, 0.75f, 0.9f, 1.0f}) {
        s->setScale(scale);
        stage.frame();
        const int right = static_cast<int>(150 * scale);
        EXPECT_TRUE(near(stage.at(2, 148), Color4B(255, 0, 0, 255))) << scale;
        EXPECT_TRUE(near(stage.at(right - 3, 148), Color4B(0, 255, 0, 255))) << scale;
    }
    // Turned a quarter: drawn as triangles from the full-size image, red now on top.
    s->setRotation(90);
    s->setPosition(Vec2(0, 600));
    stage.frame();
    EXPECT_TRUE(near(stage.at(75, 10), Color4B(255, 0, 0, 255), 8));
    EXPECT_TRUE(near(stage.at(75, 140), Color4B(0, 255, 0, 255), 8));
}
