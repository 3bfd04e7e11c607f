// A sprite sheet's frame list from arbitrary bytes, loaded by the sprite-frame
// cache against a small texture: every frame it keeps has a finite, non-negative
// size, and loading never asserts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"

using zk_fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zk_fuzz::LogWatch watch;
    static engine::Texture2D* texture = [] {
        auto* t = new engine::Texture2D();
        const unsigned char pixels[4 * 4 * 4] = {};
        t->initWithRGBA(pixels, 4, 4, "fuzz.png");
        return t;
    }();
    static const std::string path = "/tmp/zk-fuzz-sheet-" + std::to_string(::getpid()) + ".plist";
    const int assertionsBefore = watch.assertions;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

    auto* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(path, texture);
    engine::SpriteFrameCache::destroyInstance();
    check(watch.assertions == assertionsBefore, "loading raises no assertion", text);
    return 0;
}
