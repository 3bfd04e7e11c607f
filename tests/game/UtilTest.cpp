// Util: the layer lookup by tag, sprite stretching and the frame animations.
#include "ZarketaAssaultTestSupport.h"

#include "Classes/HUD.h"

#include "engine/actions/Animate.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

#include <cstdio>

namespace {

using UtilTest = ZarketaAssaultFixture;

TEST_F(UtilTest, LayerWithTagAnswersOnlyWhileTheGameSceneRuns) {
    // Another scene with a layer tagged 1 (as a title screen might have).
    engine::Scene* other = engine::Scene::create();
    engine::Layer* layer = engine::Layer::create();
    other->addChild(layer, 1, 1);
    other->addChild(engine::Layer::create(), 0, 0);
    driver->director()->runWithScene(other);
    driver->step(1);
    EXPECT_EQ(Util::layerWithTag(1), nullptr);
    EXPECT_EQ(Util::hudLayer(), nullptr);
    EXPECT_EQ(Util::gameLayer(), nullptr);

    // The game scene: its battlefield is found; tags it lacks give null.
    engine::Scene* game = ZarketaAssault::createScene();
    driver->director()->replaceScene(game);
    driver->step(1);
    ASSERT_EQ(driver->director()->getRunningScene(), game);
    EXPECT_EQ(Util::layerWithTag(0), game->getChildByTag(0));
    EXPECT_EQ(Util::gameLayer(), game->getChildByTag(0));
    for (int tag : {1, 3, 4, 5}) {
        ASSERT_NE(game->getChildByTag(tag), nullptr) << "tag " << tag;
        EXPECT_EQ(Util::layerWithTag(tag), game->getChildByTag(tag)) << "tag " << tag;
    }
    EXPECT_EQ(Util::layerWithTag(7), nullptr);
    // The layer tagged 1 is the HUD the lookup hands out.
    EXPECT_EQ(Util::hudLayer(), game->getChildByTag(1));
    EXPECT_NE(dynamic_cast<HUD*>(Util::hudLayer()), nullptr);
}

// The typed lookups remember their last answer: a layer swapped for one of
// another class under the same tag is seen as such.
TEST_F(UtilTest, TypedLookupsFollowTheLayerThatIsThereNow) {
    engine::Scene* game = ZarketaAssault::createScene();
    driver->director()->runWithScene(game);
    driver->step(1);
    HUD* hud = Util::hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud, game->getChildByTag(Util::kHudLayerTag));
    EXPECT_NE(Util::pauseLayer(), nullptr);
    EXPECT_NE(Util::gameOverLayer(), nullptr);
    EXPECT_EQ(Util::gameLayer(), game->getChildByTag(Util::kGameLayerTag));

    // A plain layer under the HUD's tag: no HUD any more, the layer is still found.
    game->removeChild(hud, true);
    engine::Layer* plain = engine::Layer::create();
    game->addChild(plain, 1, Util::kHudLayerTag);
    EXPECT_EQ(Util::hud(), nullptr);
    EXPECT_EQ(Util::hudLayer(), plain);
    EXPECT_EQ(Util::layerWithTag(Util::kHudLayerTag), plain);
    // A sprite (not a layer) under the game-over tag.
    game->removeChildByTag(Util::kGameOverLayerTag, true);
    game->addChild(engine::Sprite::create(), 4, Util::kGameOverLayerTag);
    EXPECT_EQ(Util::gameOverLayer(), nullptr);
    EXPECT_EQ(Util::layerWithTag(Util::kGameOverLayerTag), nullptr);
}

TEST_F(UtilTest, AnimationWithFramesCountsFramesAndTenthsOfSeconds) {
    struct Case {
        int first, last;
        std::size_t frames;
        float seconds;
    };
    const Case cases[] = {{0, 10, 11, 1.1f}, {42, 51, 10, 1.0f}, {11, 41, 31, 3.1f}, {7, 7, 1, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        engine::Animate* animate = Util::getAnimationWithFrames(c.first, c.last);
        ASSERT_NE(animate, nullptr);
        engine::Animation* animation = animate->getAnimation();
        ASSERT_EQ(animation->getFrameCount(), c.frames);
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.1f);
        EXPECT_EQ(animation->getLoops(), 1u);
        EXPECT_NEAR(animate->getDuration(), c.seconds, 1e-5);
        auto* cache = engine::SpriteFrameCache::getInstance();
        char name[16];
        std::snprintf(name, sizeof name, "bh/%04d", c.first);
        EXPECT_EQ(animation->getFrame(0), cache->getSpriteFrameByName(name));
        std::snprintf(name, sizeof name, "bh/%04d", c.last);
        EXPECT_EQ(animation->getFrame(c.frames - 1), cache->getSpriteFrameByName(name));
    }
}

// A run of frames is remembered once the cache holds it; what the cache holds
// under its key now (replaced, removed, or the cache made anew) is what comes back.
TEST_F(UtilTest, AnimationWithFramesFollowsTheAnimationCache) {
    auto* cache = engine::AnimationCache::getInstance();
    engine::Animation* built = Util::getAnimationWithFrames(0, 10)->getAnimation();
    EXPECT_EQ(cache->getAnimation("bh/0000-0010"), built);
    EXPECT_EQ(Util::getAnimationWithFrames(0, 10)->getAnimation(), built);

    engine::Animation* other = engine::Animation::create();
    other->addSpriteFrameWithName("bh/0005");
    cache->addAnimation(other, "bh/0000-0010");
    EXPECT_EQ(Util::getAnimationWithFrames(0, 10)->getAnimation(), other);

    cache->removeAnimation("bh/0000-0010");
    engine::Animation* rebuilt = Util::getAnimationWithFrames(0, 10)->getAnimation();
    EXPECT_NE(rebuilt, other);
    EXPECT_EQ(rebuilt->getFrameCount(), 11u);
    EXPECT_EQ(cache->getAnimation("bh/0000-0010"), rebuilt);

    // More runs than are remembered at once, then the first again.
    for (int first = 0; first < 12; ++first) Util::getAnimationWithFrames(first, first + 1);
    EXPECT_EQ(Util::getAnimationWithFrames(0, 10)->getAnimation(), rebuilt);

    engine::AnimationCache::destroyInstance();
    cache = engine::AnimationCache::getInstance();
    engine::Animation* fresh = Util::getAnimationWithFrames(0, 10)->getAnimation();
    EXPECT_EQ(cache->getAnimation("bh/0000-0010"), fresh);
    EXPECT_EQ(fresh->getFrameCount(), 11u);
}

// The reversed run is kept, yet always the forward run as the cache holds it
// now, backwards: after its settings change, after it is replaced, after the
// cache is made anew.
TEST_F(UtilTest, ReversedAnimationWithFramesFollowsTheForwardOne) {
    auto expectReverseOf = [](engine::Animate* reversed, engine::Animation* forward) {
        ASSERT_NE(reversed, nullptr);
        engine::Animation* r = reversed->getAnimation();
        const std::size_t n = forward->getFrameCount();
        ASSERT_EQ(r->getFrameCount(), n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(r->getFrame(i), forward->getFrame(n - 1 - i)) << i;
            EXPECT_EQ(r->getDelayUnits(i), forward->getDelayUnits(n - 1 - i)) << i;
        }
        EXPECT_EQ(r->getDelayPerUnit(), forward->getDelayPerUnit());
        EXPECT_EQ(r->getLoops(), forward->getLoops());
        EXPECT_EQ(r->getRestoreOriginalFrame(), forward->getRestoreOriginalFrame());
        EXPECT_NEAR(reversed->getDuration(), forward->getDuration(), 1e-6);
    };
    auto* cache = engine::AnimationCache::getInstance();
    engine::Animation* forward = Util::getAnimationWithFrames(11, 21)->getAnimation();
    expectReverseOf(Util::getReversedAnimationWithFrames(11, 21), forward);
    expectReverseOf(Util::getReversedAnimationWithFrames(11, 21), forward);
    expectReverseOf(Util::getReversedAnimationWithFrames(0, 10), Util::getAnimationWithFrames(0, 10)->getAnimation());

    forward->setDelayPerUnit(0.2f);
    forward->setLoops(2);
    expectReverseOf(Util::getReversedAnimationWithFrames(11, 21), forward);
    forward->addSpriteFrameWithName("bh/0030", 3);
    expectReverseOf(Util::getReversedAnimationWithFrames(11, 21), forward);
    // A change made through a reversed run is not carried into the next one.
    Util::getReversedAnimationWithFrames(11, 21)->getAnimation()->setRestoreOriginalFrame(true);
    expectReverseOf(Util::getReversedAnimationWithFrames(11, 21), forward);

    engine::Animation* other = engine::Animation::create();
    other->addSpriteFrameWithName("bh/0005");
    other->addSpriteFrameWithName("bh/0006", 2);
    cache->addAnimation(other, "bh/0011-0021");
    expectReverseOf(Util::getReversedAnimationWithFrames(11, 21), other);

    engine::AnimationCache::destroyInstance();
    expectReverseOf(Util::getReversedAnimationWithFrames(11, 21), Util::getAnimationWithFrames(11, 21)->getAnimation());
    expectReverseOf(Util::getReversedAnimationWithFrames(0, 10), Util::getAnimationWithFrames(0, 10)->getAnimation());
}

TEST_F(UtilTest, ScaleSpriteStretchesEachAxisOnItsOwn) {
    engine::Sprite* sprite = engine::Sprite::create("BG.jpg");
    ASSERT_NE(sprite, nullptr);
    sprite->setContentSize(engine::Size(960, 270));
    Util::scaleSprite(sprite);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 4.0f);

    // An empty sprite is left alone rather than scaled by infinity.
    engine::Sprite* empty = engine::Sprite::create();
    Util::scaleSprite(empty);
    EXPECT_FLOAT_EQ(empty->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(empty->getScaleY(), 1.0f);
}

}  // namespace
