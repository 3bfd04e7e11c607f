/*
 * Gives the menu screens shared helpers for recognising the back keys, playing the click and
 * moving along the director's scene stack.
 */
#include "Classes/ScreenNavigation.h"

#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/audio/AudioEngine.h"

namespace screen_navigation {

bool isBack(engine::KeyCode key) { return key == engine::KeyCode::KEY_BACK || key == engine::KeyCode::KEY_BACKSPACE; }

void click() { engine::AudioEngine::getInstance()->playEffect(kClickSound); }

void clickThenPop() {
    click();
    engine::Director::getInstance()->popScene();
}

// A null scene is ignored, leaving the current screen running.
void push(engine::Scene* scene, float fadeSeconds) {
    if (scene) engine::Director::getInstance()->pushScene(engine::TransitionFade::create(fadeSeconds, scene));
}

// Takes a function, not a scene, so the click is requested before the new screen is built.
void clickThenPush(engine::Scene* (*make)(), float fadeSeconds) {
    click();
    push(make(), fadeSeconds);
}

}  // namespace screen_navigation
