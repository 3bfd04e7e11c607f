#pragma once
// The main menu, over a slowly drifting battlefield panorama with a looping
// start animation. From here the player opens the loadout, the free coins,
// the tutorial and the leaderboard (after a social login if needed); a
// drop-down panel leads to the ranks and the credits page; the sound is
// switched on and off. Each time the screen has appeared it asks the app for
// the browser user agent and, two seconds later, starts the profile client
// if nothing has started it yet.
#include "Classes/KovaniScene.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/ui/Widget.h"

#include <vector>

namespace engine {
class Label;
class MenuItem;
class Scene;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

// The panorama's layers and the sound item's two images, shared by the
// process; a title clears those that are its own when it goes.
extern engine::Sprite* sky;
extern engine::Sprite* bG2;
extern engine::Sprite* bG;
extern engine::Sprite* bG_clone;
extern engine::Sprite* midG;
extern engine::Sprite* midG_clone;
extern engine::Sprite* foreG;
extern engine::Sprite* snd;
extern engine::Sprite* pressedsound;
// True while a credits page is open (it outlives the title that opened it).
extern bool flat;

class Title : public KovaniScene {
public:
    // A new scene holding one new title layer.
    static engine::Scene* createScene();
    // Replaces the running scene with a new title at once, without a
    // transition (the pause and game-over layers return here).
    static void mainMenu();

    ZK_CREATE_FUNC(Title)
    ~Title() override;
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;
    void update(float dt) override { tick(dt); }

    // The panorama drifts and the open credits text scrolls, a fixed number
    // of points per frame.
    void tick(float dt);

    // Menu items.
    void GoToIntermediateScene(engine::Ref* sender);
    void GoToPointsScene(engine::Ref* sender);
    void GoToHowToPlay(engine::Ref* sender);
    void soundSettings(engine::Ref* sender);
    void goToLeaderBoard(engine::Ref* sender);

    // Buttons of the drop-down panel and the credits page (touch-ended only).
    using TouchType = engine::ui::Widget::TouchEventType;
    void showDropDown(engine::Ref* sender, TouchType type);
    void hideDropDown(engine::Ref* sender, TouchType type);
    void GoToRankScreen(engine::Ref* sender, TouchType type);
    void showCreditsPage(engine::Ref* sender, TouchType type);
    void exitCredits(engine::Ref* sender, TouchType type);

    engine::ui::Button* getCreditsBackground() const { return _creditsBackground; }
    engine::ui::Button* getCreditsBackButton() const { return _creditsBack; }
    engine::Label* getCreditsText() const { return _creditsText; }
    engine::Sprite* getDropDown() const { return _dropDown; }
    engine::ui::Button* getChevronDown() const { return _chevronDown; }
    engine::ui::Button* getChevronUp() const { return _chevronUp; }
    engine::ui::Button* getMissionsButton() const { return _missions; }
    engine::ui::Button* getCreditsButton() const { return _credits; }
    engine::Sprite* getStartSprite() const { return _startSprite; }
    // Leaderboard waits still registered (one per logged-out tap).
    std::size_t getLeaderboardWaitCount() const { return _leaderboardWaits.size(); }

    static constexpr const char* kScreenName = "TitleScene";
    static constexpr const char* kMusic = "game_scene.aac";
    static constexpr const char* kClickSound = "click_button.aac";
    static constexpr const char* kSoundOnFrame = "soundbtn_startpage.png";
    static constexpr const char* kSoundOffFrame = "nosound_startpage.png";
    static constexpr const char* kSoundKey = "sound";
    static constexpr float kEffectsVolume = 0.7f;
    static constexpr float kMusicVolume = 0.3f;
    static constexpr float kFadeTime = 1.0f;
    static constexpr float kProfileStartDelay = 2.0f;
    // The drop-down panel: above the buttons, below the credits page (3, 4).
    static constexpr int kDropDownZOrder = 2;

protected:
    Title() = default;

private:
    void addMenuItem(engine::MenuItem* item, const engine::Vec2& position);
    void buildCreditsPage();
    void buildDropDown();
    // Applies a sound state: the volumes and both images of the sound item.
    static void applySound(bool on);
    void closeCredits();

    engine::ui::Button* _creditsBackground = nullptr;  // children of the layer
    engine::ui::Button* _creditsBack = nullptr;
    engine::Label* _creditsText = nullptr;
    engine::Sprite* _dropDown = nullptr;
    engine::ui::Button* _chevronDown = nullptr;
    engine::ui::Button* _chevronUp = nullptr;
    engine::ui::Button* _missions = nullptr;
    engine::ui::Button* _credits = nullptr;
    engine::Sprite* _startSprite = nullptr;
    // Registered on the dispatcher until "SCORES_UPLOADED_EVENT" or the layer goes.
    std::vector<engine::RefPtr<engine::EventListenerCustom>> _leaderboardWaits;
};
