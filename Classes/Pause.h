#pragma once
// The pause button in the top-left corner and the pause menu. Pausing
// freezes the battlefield (the game layer, everything on it, and the music);
// from the menu the player resumes, restarts or goes to the main menu. Back
// pauses a running game, and leaves a paused one for the main menu.
#include "engine/scene/Layer.h"

namespace engine {
class Menu;
class MenuItemImage;
class Ref;
}  // namespace engine

class Pause : public engine::Layer {
public:
    ZK_CREATE_FUNC(Pause)
    bool init() override;

    // The buttons' handlers; the node's own pause and resume stay reachable.
    using engine::Layer::pause;
    using engine::Layer::resume;
    void pause(engine::Ref* sender);
    void resume(engine::Ref* sender);
    // A new game scene in place of this one, at once.
    void restart(engine::Ref* sender);
    void mainMenu(engine::Ref* sender);
    void togglePause(bool paused);
    // Pauses (or resumes) the game layer's updates and actions, the music,
    // then those of each of the game layer's children.
    void pauseActions(bool paused);
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    bool getIsPaused() const { return isPaused; }
    engine::MenuItemImage* getPauseButton() const { return pauseButton; }
    engine::Menu* getPauseMenu() const { return pauseMenu; }

protected:
    Pause() = default;

private:
    bool isPaused = false;
    engine::MenuItemImage* pauseButton = nullptr;
    engine::Menu* pauseMenu = nullptr;
};
