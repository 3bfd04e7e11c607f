#include "Classes/Util.h"

#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Pause.h"
#include "Classes/ZarketaAssault.h"
#include "engine/actions/Animate.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/base/RememberedCast.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

#include <cstdio>
#include <cstring>

namespace {

// The game scene's child with that tag, or null.
engine::Node* gameSceneChild(int tag) {
    if (!engine::Director::hasInstance()) return nullptr;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene || scene->getTag() != Util::kGameSceneTag) return nullptr;
    // As getChildByTag, walked here: this runs several times a frame.
    for (engine::Node* child : scene->getChildren())
        if (child->getTag() == tag) return child;
    return nullptr;
}

}  // namespace

engine::Layer* Util::layerWithTag(int tag) {
    engine::Node* child = gameSceneChild(tag);
    static engine::RememberedCast<engine::Layer, engine::Node> byTag[8];
    if (tag >= 0 && tag < 8) return byTag[tag].of(child);
    return dynamic_cast<engine::Layer*>(child);
}

ZarketaAssault* Util::gameLayer() {
    static engine::RememberedCast<ZarketaAssault, engine::Node> cast;
    return cast.of(gameSceneChild(kGameLayerTag));
}

engine::Layer* Util::hudLayer() { return layerWithTag(kHudLayerTag); }

HUD* Util::hud() {
    static engine::RememberedCast<HUD, engine::Node> cast;
    return cast.of(gameSceneChild(kHudLayerTag));
}

Pause* Util::pauseLayer() {
    static engine::RememberedCast<Pause, engine::Node> cast;
    return cast.of(gameSceneChild(kPauseLayerTag));
}

GameOver* Util::gameOverLayer() {
    static engine::RememberedCast<GameOver, engine::Node> cast;
    return cast.of(gameSceneChild(kGameOverLayerTag));
}

engine::Size Util::screenSize() { return engine::Director::getInstance()->getVisibleSize(); }

void Util::scaleSprite(engine::Node* sprite) {
    if (!sprite) return;
    const engine::Size visible = screenSize();
    const engine::Size content = sprite->getContentSize();
    // An empty sprite has nothing to stretch; a zero size would divide by zero.
    if (content.width > 0) sprite->setScaleX(visible.width / content.width);
    if (content.height > 0) sprite->setScaleY(visible.height / content.height);
}

engine::Animate* Util::getAnimationWithFrames(int first, int last) {
    // Fighters ask for the same few runs of frames over and over: each is
    // built once and kept in the animation cache (only when every frame was
    // found, so a sheet loaded later still counts).
    char key[48];
    if (first >= 0 && first <= 9999 && last >= 0 && last <= 9999) {
        // "bh/FFFF-LLLL", built by hand: this runs for every fighter that rises.
        auto digits = [](char* at, int v) {
            for (int i = 3; i >= 0; --i, v /= 10) at[i] = static_cast<char>('0' + v % 10);
        };
        std::memcpy(key, "bh/0000-0000", 13);
        digits(key + 3, first);
        digits(key + 8, last);
    } else {
        std::snprintf(key, sizeof key, "bh/%04d-%04d", first, last);
    }
    auto* cache = engine::AnimationCache::getInstance();
    if (engine::Animation* known = cache->getAnimation(key)) return engine::Animate::create(known);
    engine::Animation* animation = engine::Animation::create();
    char name[32];
    bool complete = true;
    for (int i = first; i <= last; ++i) {
        std::snprintf(name, sizeof name, "bh/%04d", i);
        complete = animation->addSpriteFrameWithName(name) && complete;  // a missing frame is logged and skipped
    }
    animation->setDelayPerUnit(kSecondsPerFrame);
    animation->setLoops(1);
    if (complete) cache->addAnimation(animation, key);
    return engine::Animate::create(animation);
}
