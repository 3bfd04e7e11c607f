#pragma once
// The how-to-play screen: one live fighter to tap under an instruction; a
// successful tap pops "NICE WORK" and opens an overlay on which the
// power-up explanations scroll upwards. The fighter rises again every 5 s
// and his shots cost nothing. Back to the title, or straight into a game.
#include "Classes/KovaniScene.h"
#include "engine/ui/Widget.h"

namespace engine {
class Label;
class Menu;
class Scene;
namespace ui {
class Button;
}
}  // namespace engine

class Terrorist;

class HowToPlay : public KovaniScene {
public:
    // A new scene holding one new tutorial layer.
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(HowToPlay)
    ~HowToPlay() override;
    bool init() override;

    // A tap on the fighter while he is up and not dying kills him and opens
    // the overlay; every touch is claimed.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void update(float dt) override { tick(dt); }
    // Restarts the fighter every 5 s of time_passed; moves the open
    // overlay's menu up one point per frame, wrapping it below the screen.
    void tick(float dt);
    // The overlay's exit button (acts on touch-ended only).
    void exitScrollingTutorial(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    // Pops the screen (back to the title).
    void GoToTitleScene(engine::Ref* sender);
    // Pushes a new game scene through a 1 s fade.
    void GoToZarketaAssault(engine::Ref* sender);
    // Back (6) or Backspace (7): closes the open overlay, else leaves.
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    engine::Label* getInstructionLabel() const { return _instruction; }
    engine::Menu* getScrollingMenu() const { return _scrollingMenu; }
    engine::ui::Button* getExitButton() const { return _exitButton; }

    // Process-wide, zero at process start and kept across tutorial screens:
    static bool flag;                       // the overlay is open
    static engine::ui::Button* backprite;   // the overlay's backdrop (takes the touches it covers)
    static float time_passed;               // seconds since the fighter was last restarted
    static Terrorist* terrorist;            // the tutorial's fighter

    static constexpr const char* kScreenName = "HowToPlay";
    static constexpr float kRestartSeconds = 5.0f;
    static constexpr const char* kFirstInstruction = "Tap him before he shoots";
    static constexpr const char* kReadyInstruction = "Great,Now you are ready";
    static constexpr const char* kNiceWork = "NICE WORK";

protected:
    HowToPlay() = default;

private:
    // Hides the overlay and puts its menu back below the screen.
    void closeOverlay();

    engine::Label* _instruction = nullptr;
    engine::Menu* _scrollingMenu = nullptr;
    engine::ui::Button* _exitButton = nullptr;
};
