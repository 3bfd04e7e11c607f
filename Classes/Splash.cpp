/*
 * Fills the audio and sprite caches, plays a logo animation with its sound, and leaves on a timer.
 * init does the work in order: preloadAssets has to come first, because the logo's frames are
 * asked for by name afterwards. The timer is an action of the layer that calls GoToPosterScene
 * once. A missing sheet, background or logo frame is tolerated, and the hand-over still takes
 * place.
 */
#include "Classes/Splash.h"

#include "Classes/FBManager.h"
#include "Classes/Poster.h"
#include "Classes/Util.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

#include <cstdio>

namespace {
const char* const kMusic[] = {"TitleScene.aac", "game_scene.aac"};
const char* const kEffects[] = {"shield_ricohet2.aac", "terrorist_killed.aac", "grenade.aac", "shield.aac",
                                "shakabula.aac"};
}  // namespace

engine::Scene* Splash::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    if (Splash* layer = Splash::create()) scene->addChild(layer);
    return scene;
}

bool Splash::preloadAssets() {
    auto* audio = engine::AudioEngine::getInstance();
    for (const char* music : kMusic) audio->preloadBackgroundMusic(music);
    for (const char* effect : kEffects) audio->preloadEffect(effect);
    if (engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSpriteSheet)) return true;
    engine::log("Splash: cannot read the sprite sheet \"%s\"", kSpriteSheet);
    return false;
}

bool Splash::init() {
    if (!Layer::init()) return false;
    engine::log("Starting splash screen");
    preloadAssets();

    const engine::Size size = Util::screenSize();
    // Starts without an image of its own; the animation below supplies the pictures. If no frame
    // is found, it stays blank.
    _logo = engine::Sprite::create();
    _logo->setPosition(0.5f * size.width, 0.5f * size.height);
    _logo->setScale(2);
    addChild(_logo, -1);

    if (engine::Sprite* background = engine::Sprite::create(kBackground)) {
        background->setPosition(0.5f * size.width, 0.5f * size.height);
        background->setScale(1);
        addChild(background, -2);
    }

    engine::Animation* animation = engine::Animation::create();
    animation->setDelayPerUnit(kLogoFrameTime);
    char name[32];
    for (int i = 1; i <= kLogoFrames; ++i) {
        // Numbers are padded to four digits, so i = 7 asks for "logo/0007". A full set of 48
        // frames at 1/12 s lasts 4 s, so the hand-over at 3 s begins while the logo is still
        // moving.
        std::snprintf(name, sizeof name, kLogoFrameFormat, i);
        animation->addSpriteFrameWithName(name);
    }
    if (animation->getFrameCount() > 0) _logo->runAction(engine::Animate::create(animation));

    engine::AudioEngine::getInstance()->playEffect(kLogoSound, false, 1.0f, 0.0f, 1.0f);
    runAction(engine::Sequence::create(engine::DelayTime::create(kHandOverDelay),
                                       engine::CallFunc::create([this] { GoToPosterScene(); })));

    FBManager::getInstance()->init();
    return true;
}

void Splash::GoToPosterScene() {
    engine::Scene* poster = Poster::createScene();
    // Without a poster the splash stays the running scene.
    if (!poster) return;
    engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(kFadeTime, poster));
}
