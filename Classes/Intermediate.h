#pragma once
// The loadout screen between the title and a game: on to the store, or into
// battle. The very first play of an installation gives a starter kit of
// power-ups, clears the stored career count and opens the tutorial instead.
#include "Classes/KovaniScene.h"

namespace engine {
class Scene;
}

class Intermediate : public KovaniScene {
public:
    // A new scene holding one new loadout layer.
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(Intermediate)
    bool init() override;

    // The play button: a game pushed through a 1 s fade, or on the first
    // play the tutorial in place of this screen with the starter kit.
    void GoToZarketaAssault(engine::Ref* sender);
    // The store button.
    void GoToStoreScene(engine::Ref* sender);
    // Pops back to the screen that pushed this one.
    void GoToTitleScene(engine::Ref* sender);
    // Back (6) or Backspace (7): GoToTitleScene.
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    static constexpr const char* kScreenName = "IntermediateScene";
    // 0 (or missing) until the first play of an installation, then 1.
    static constexpr const char* kIsNewKey = "isNew";
    // Power-ups of the starter kit, given once, with the first play.
    static constexpr int kStarterAmount = 3;

protected:
    Intermediate() = default;
};
