// The log of a frame's SDL calls is the whole frame: replayed on its own
// into the same target, it gives the same pixels, and logging changes
// nothing of what the engine draws.
#include "RenderSupport.h"

#include "engine/scene/Layer.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using namespace rendertest;

namespace {

std::vector<Color4B> pixels(const Stage& stage) {
    std::vector<Color4B> out;
    for (int y = 0; y < stage.offscreen->getHeight(); ++y)
        for (int x = 0; x < stage.offscreen->getWidth(); ++x) out.push_back(stage.at(x, y));
    return out;
}

}  // namespace

TEST(RenderCallLog, ReplayingAFramesCallsGivesItsPixelsAndLoggingChangesNothing) {
    Stage stage(Size(200, 100), Size(300, 150));
    // A scaled image (drawn from a scaled copy), a turned one (triangles), a
    // translucent colour layer (a fill) and a clear.
    Sprite* scaled = Sprite::createWithTexture(makeTexture(20, 10, [](int x, int y) {
        return Color4B(static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 25), 90, 255);
    }));
    scaled->setPosition(Vec2(50, 50));
    scaled->setScale(2.5f);
    stage.scene->addChild(scaled);
    Sprite* turned = solidSprite(16, 16, Color4B(0, 200, 255, 200));
    turned->setPosition(Vec2(150, 40));
    turned->setRotation(30);
    stage.scene->addChild(turned);
    LayerColor* veil = LayerColor::create(Color4B(255, 0, 0, 90), 60, 40);
    veil->setPosition(Vec2(120, 50));
    stage.scene->addChild(veil);
    stage.frame();
    const std::vector<Color4B> plain = pixels(stage);

    std::vector<SdlRenderer::SdlCall> calls;
    stage.offscreen->setCallLog(&calls);
    stage.frame();
    stage.offscreen->setCallLog(nullptr);
    EXPECT_EQ(pixels(stage), plain);
    int copies = 0, fills = 0, triangles = 0, clears = 0;
    for (const auto& c : calls) {
        copies += c.kind == SdlRenderer::SdlCall::Kind::Copy;
        fills += c.kind == SdlRenderer::SdlCall::Kind::Fill;
        triangles += c.kind == SdlRenderer::SdlCall::Kind::Geometry;
        clears += c.kind == SdlRenderer::SdlCall::Kind::Clear;
    }
    EXPECT_GE(copies, 1);
    EXPECT_GE(fills + triangles, 2);
    EXPECT_EQ(clears, 1);

    // Wipe the target, then the calls alone.
    SDL_Renderer* r = stage.offscreen->getSdlRenderer();
    SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
    SDL_RenderClear(r);
    ASSERT_NE(pixels(stage), plain);
    SdlRenderer::replayCalls(r, calls);
    EXPECT_EQ(pixels(stage), plain);
}
