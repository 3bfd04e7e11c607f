/*
 * Shows a centred picture with a title image above it and hands over to the title scene by one of
 * two routes: a delayed call queued while the layer is built, or the end of a touch. Both routes
 * end in GoToTitleScene, which builds the next scene and asks the director to fade to it. The
 * touch route stops the layer's actions first, because a delay left running could start a second
 * hand-over.
 */
#include "Classes/Poster.h"

#include "Classes/Splash.h"
#include "Classes/Title.h"
#include "Classes/Util.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/base/Log.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

engine::Scene* Poster::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    // When the layer cannot be made the caller gets an empty scene, not null.
    if (Poster* layer = Poster::create()) scene->addChild(layer);
    return scene;
}

bool Poster::init() {
    if (!Layer::init()) return false;
    engine::log("Starting poster screen");
    setTouchEnabled(true);  // one-by-one, swallowing, scene-graph priority

    // Already there when the splash ran before.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(Splash::kSpriteSheet);

    const engine::Size size = Util::screenSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    if (engine::Sprite* poster = engine::Sprite::create(kPosterImage)) {
        poster->setPosition(origin.x + 0.5f * size.width, origin.y + 0.5f * size.height);
        addChild(poster, -1);
    }
    // Display only: an item with no action, in no menu.
    if (auto* title = engine::MenuItemImage::createWithSpriteFrameNames(kTitleFrame, "")) {
        title->setScale(2);
        title->setPosition(0.5f * size.width, 0.85f * size.height);
        addChild(title, 1);
    }

    // The sequence runs on this layer, which is why stopAllActions in onTouchEnded reaches it; any
    // other action later run on the layer would be cancelled by a tap too.
    runAction(engine::Sequence::create(engine::DelayTime::create(kHandOverDelay),
                                       engine::CallFunc::create([this] { GoToTitleScene(); })));
    return true;
}

bool Poster::onTouchBegan(engine::Touch*, engine::Event*) { return true; }

void Poster::onTouchEnded(engine::Touch*, engine::Event*) {
    stopAllActions();  // the pending delay
    GoToTitleScene();
}

void Poster::GoToTitleScene() {
    setTouchEnabled(false);
    engine::Scene* title = Title::createScene();
    if (!title) return;
    engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(kFadeTime, title));
}
