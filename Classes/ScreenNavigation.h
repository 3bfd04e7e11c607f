#pragma once
// How the screens move between one another: the click every button plays
// before it acts, the keys that mean Back, and the two moves of a button,
// back to the screen below or a new screen over this one.
#include "engine/events/EventKeyboard.h"

namespace engine {
class Scene;
}

namespace screen_navigation {

constexpr const char* kClickSound = "click_button.aac";

// Back on a key release: the phone's Back key (Escape here) or Backspace.
bool isBack(engine::KeyCode key);

// The button click: "click_button.aac", once, at pitch 1, pan 0, gain 1.
void click();

// The click, then back to the screen below (the running scene pops).
void clickThenPop();

// The scene over the running one, faded in over fadeSeconds; the running one
// stays below and comes back when the new one pops. A null scene (one that
// could not be built) changes nothing.
void push(engine::Scene* scene, float fadeSeconds);

// The click, then the scene that make builds (after the click) pushed as above.
void clickThenPush(engine::Scene* (*make)(), float fadeSeconds);

}  // namespace screen_navigation
