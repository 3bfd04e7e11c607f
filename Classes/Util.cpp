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

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The game scene's child with that tag, or null.
engine::Node* gameSceneChild(int tag) {
    if (!engine::Director::hasInstance()) return nullptr;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene || scene->getTag() != Util::kGameSceneTag) return nullptr;
    // As getChildByTag; this runs several times a frame, so the last answer
    // per tag is kept while the scene's children stay as they were (their
    // stamp never repeats, whatever scene comes to lie where).
    struct Found {
        std::uint64_t stamp = 0;
        engine::Node* child = nullptr;
    };
    static Found found[8];
    const std::uint64_t stamp = scene->getChildrenStamp();
    Found* memo = tag >= 0 && tag < 8 ? &found[tag] : nullptr;
    if (memo && stamp != 0 && memo->stamp == stamp) return memo->child;
    engine::Node* match = nullptr;
    for (engine::Node* child : scene->getChildren())
        if (child->getTag() == tag) {
            match = child;
            break;
        }
    if (memo) *memo = {stamp, match};
    return match;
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

namespace {

// The runs of frames the cache answered lately, with the cache generation
// they were seen in: while it stands the cache still holds each of them, so
// a fighter's rise, aim or death skips building and looking up the key.
struct KnownRun {
    std::uint64_t generation = 0;
    int first = 0, last = 0;
    engine::Animation* animation = nullptr;
};
constexpr std::size_t kKnownRuns = 8;
KnownRun g_knownRuns[kKnownRuns];
std::size_t g_nextKnownRun = 0;

void rememberRun(int first, int last, engine::Animation* animation) {
    const std::uint64_t generation = engine::AnimationCache::generation();
    KnownRun* slot = nullptr;
    for (KnownRun& run : g_knownRuns)
        if (run.generation != generation || (run.first == first && run.last == last)) {
            slot = &run;
            break;
        }
    if (!slot) slot = &g_knownRuns[g_nextKnownRun++ % kKnownRuns];
    *slot = KnownRun{generation, first, last, animation};
}

// A run of frames played backwards. The cache holds it beside the forward
// one, under the forward key with " reversed"; remembered like KnownRun, with
// the settings both had when it was last checked against the forward frames.
struct ReversedRun {
    std::uint64_t generation = 0;
    engine::Animation* forward = nullptr;
    engine::Animation* reversed = nullptr;
    std::size_t frames = 0;
    float delayPerUnit = 0;
    unsigned loops = 0;
    bool restore = false;

    // Frames are only ever added, so equal settings mean an unchanged animation.
    bool matches(const engine::Animation* a) const {
        return a->getFrameCount() == frames && a->getDelayPerUnit() == delayPerUnit && a->getLoops() == loops &&
               a->getRestoreOriginalFrame() == restore;
    }
};
constexpr std::size_t kReversedRuns = 4;
ReversedRun g_reversedRuns[kReversedRuns];
std::size_t g_nextReversedRun = 0;

bool isReverseOf(const engine::Animation* reversed, const engine::Animation* forward) {
    const std::size_t n = forward->getFrameCount();
    if (reversed->getFrameCount() != n || reversed->getDelayPerUnit() != forward->getDelayPerUnit() ||
        reversed->getLoops() != forward->getLoops() ||
        reversed->getRestoreOriginalFrame() != forward->getRestoreOriginalFrame())
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (reversed->getFrame(i) != forward->getFrame(n - 1 - i) ||
            reversed->getDelayUnits(i) != forward->getDelayUnits(n - 1 - i))
            return false;
    return true;
}

// The run's animation: the cache's, or a new one (and *cached false) when a
// frame is missing.
engine::Animation* animationWithFrames(int first, int last, bool* cached);

}  // namespace

engine::Animate* Util::getAnimationWithFrames(int first, int last) {
    bool cached = false;
    return engine::Animate::create(animationWithFrames(first, last, &cached));
}

engine::Animate* Util::getReversedAnimationWithFrames(int first, int last) {
    bool cached = false;
    engine::Animation* forward = animationWithFrames(first, last, &cached);
    if (!cached) return engine::Animate::create(forward->reversed());
    const std::uint64_t generation = engine::AnimationCache::generation();
    for (const ReversedRun& run : g_reversedRuns)
        if (run.generation == generation && run.forward == forward && run.matches(forward) && run.matches(run.reversed))
            return engine::Animate::create(run.reversed);
    char key[64];
    std::snprintf(key, sizeof key, "bh/%04d-%04d reversed", first, last);
    auto* cache = engine::AnimationCache::getInstance();
    engine::Animation* reversed = cache->getAnimation(key);
    if (!reversed || !isReverseOf(reversed, forward)) {
        reversed = forward->reversed();
        cache->addAnimation(reversed, key);
    }
    ReversedRun* slot = nullptr;
    for (ReversedRun& run : g_reversedRuns)
        if (run.forward == forward || run.generation != generation) {
            slot = &run;
            break;
        }
    if (!slot) slot = &g_reversedRuns[g_nextReversedRun++ % kReversedRuns];
    *slot = ReversedRun{engine::AnimationCache::generation(), forward, reversed, forward->getFrameCount(),
                        forward->getDelayPerUnit(), forward->getLoops(), forward->getRestoreOriginalFrame()};
    return engine::Animate::create(reversed);
}

namespace {

engine::Animation* animationWithFrames(int first, int last, bool* cached) {
    *cached = true;
    const std::uint64_t generation = engine::AnimationCache::generation();
    for (const KnownRun& run : g_knownRuns)
        if (run.generation == generation && run.first == first && run.last == last) return run.animation;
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
    if (engine::Animation* known = cache->getAnimation(key)) {
        rememberRun(first, last, known);
        return known;
    }
    engine::Animation* animation = engine::Animation::create();
    char name[32];
    bool complete = true;
    for (int i = first; i <= last; ++i) {
        std::snprintf(name, sizeof name, "bh/%04d", i);
        complete = animation->addSpriteFrameWithName(name) && complete;  // a missing frame is logged and skipped
    }
    animation->setDelayPerUnit(Util::kSecondsPerFrame);
    animation->setLoops(1);
    *cached = complete;
    if (complete) {
        cache->addAnimation(animation, key);
        rememberRun(first, last, animation);
    }
    return animation;
}

}  // namespace
