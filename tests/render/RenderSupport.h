#pragma once
// Shared set-up of the pixel tests: a headless driver whose director draws
// into an offscreen surface, and small images made in memory.
#include "engine/app/Director.h"
#include "engine/base/Create.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace rendertest {

using namespace engine;

// An image filled by a function of the pixel (x right, y down from the top-left).
inline Texture2D* makeTexture(int w, int h, const std::function<Color4B(int, int)>& fill) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = fill(x, y);
            unsigned char* p = &pixels[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return engine::create(new Texture2D(), &Texture2D::initWithRGBA, pixels.data(), w, h, "");
}

inline Sprite* solidSprite(int w, int h, Color4B color) {
    return Sprite::createWithTexture(makeTexture(w, h, [=](int, int) { return color; }));
}

// A running scene of `design` size drawn into an output of `output` pixels.
class Stage {
public:
    explicit Stage(Size design = Size(200, 100), Size output = Size(0, 0)) {
        if (output.width == 0) output = design;
        TestDriver::Options options;
        options.designSize = design;
        options.frameSize = output;
        driver = std::make_unique<TestDriver>(options);
        auto renderer = OffscreenRenderer::create(static_cast<int>(output.width), static_cast<int>(output.height));
        offscreen = renderer.get();
        driver->director()->setRenderer(std::move(renderer));
        scene = Scene::create();
        driver->director()->runWithScene(scene);
        driver->step();
    }
    // Runs one frame (which draws).
    void frame(int frames = 1) { driver->step(frames); }
    Color4B at(int x, int y) const { return offscreen->pixelAt(x, y); }
    // The output pixel under a design point (y up).
    Color4B atDesign(float x, float y) const {
        Vec2 p = offscreen->designToPixel(Vec2(x, y));
        return offscreen->pixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    int countPixels(const std::function<bool(Color4B)>& test) const {
        int n = 0;
        for (int y = 0; y < offscreen->getHeight(); ++y)
            for (int x = 0; x < offscreen->getWidth(); ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    }

    std::unique_ptr<TestDriver> driver;
    OffscreenRenderer* offscreen = nullptr;
    Scene* scene = nullptr;
};

inline bool near(Color4B a, Color4B b, int tolerance = 3) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance;
}

}  // namespace rendertest

namespace engine {
inline std::ostream& operator<<(std::ostream& os, const Color4B& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace engine
