#pragma once
// The game-over layer: hidden during play; when the HUD closes the game it
// shows the final score (marking a new best with particles and uploading it
// while the social session is open) and freezes the battlefield. Its
// buttons replay, open the store, go to the main menu, or open the
// leaderboard (logging in first when needed).
#include "Classes/KovaniScene.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerCustom.h"

namespace engine {
class EventListenerCustom;
class Menu;
class MenuItemLabel;
class ParticleSystem;
}  // namespace engine

class GameOver : public KovaniScene {
public:
    ZK_CREATE_FUNC(GameOver)
    ~GameOver() override;
    bool init() override;

    // Shows the result: the score and whether it is a new best.
    void gameover(int score, bool newBest);
    // A new game scene in place of this one, at once.
    void replay();
    void mainMenu();
    // The store button.
    void exit();
    // The leaderboard, after a social login when the session is not open.
    void leaderBoard();
    // Back goes to the main menu, once the result is shown: during play Back
    // belongs to the pause layer.
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    bool isShown() const { return shown; }
    // True while a login started here waits for "SCORES_UPLOADED_EVENT".
    bool isWaitingForScores() const { return scoresListener.get() != nullptr; }
    engine::Menu* getBackMenu() const { return backMenu; }
    engine::Menu* getFrontMenu() const { return frontMenu; }
    engine::MenuItemLabel* getScoreLabel() const { return scoreLabel; }
    engine::ParticleSystem* getHighScoreEffect() const { return highScoreEffect; }

    static constexpr const char* kScoresUploadedEvent = "SCORES_UPLOADED_EVENT";

protected:
    GameOver() = default;

private:
    void stopWaitingForScores();

    engine::Menu* backMenu = nullptr;
    engine::Menu* frontMenu = nullptr;
    engine::MenuItemLabel* scoreLabel = nullptr;
    engine::ParticleSystem* highScoreEffect = nullptr;
    engine::RefPtr<engine::EventListenerCustom> scoresListener;  // while registered
    bool shown = false;
};
