#pragma once
// The heads-up display of one game: score, lives, shield and coins, the
// three power-up buttons, and the end of the game when the last life goes
// (best score, coins paid in, extra lives taken, game-over layer shown).
#include "Classes/KovaniScene.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/Label.h"
#include "engine/scene/RefVector.h"
#include "engine/scene/Sprite.h"

#include <cstdint>

namespace engine {
class MenuItemImage;
class ParticleSystem;
}  // namespace engine

// Extra lives brought into this game: the "heart" balance, at most 4.
extern int number_of_lives;
// Power-ups left: their balances less those used.
extern int number_of_shield;
extern int number_of_bomb;
extern int number_of_shakabula;
// The coin count shown: the "coins" balance plus the coins collected.
extern int coinNumm;
// The coin-drop divisor for the player's rank.
extern int coinRange;

class HUD : public KovaniScene {
public:
    ZK_CREATE_FUNC(HUD)
    bool init() override;

    // One kill (by touch, bomb or Shakabula).
    void didScore();
    // A kill by touch at that point: the coin drop and "ARGH!".
    void scoreHighlight(const engine::Vec2& point);
    // A fighter has fired: a shield charge or a life; the last life ends the game.
    void missedTerrorist();
    // The power-up buttons: each uses one of its item, when any is left.
    void onShield();
    void onBomb();
    void onShakabula();
    // Greys the buttons of used-up power-ups.
    void updatePowerups();
    // The coin-drop divisor for the stored rank.
    int getCoinRange() const;
    void resetFlashImage();

    int getScore() const { return score; }
    int getLives() const { return lives; }
    int getShieldHits() const { return shieldHits; }
    int getCoinsEarned() const { return coinsEarned; }
    // True once the last life has gone and the game has been closed.
    bool isGameOver() const { return gameOver; }
    engine::Vec2 getCoinIconPosition() const {
        return {static_cast<float>(coinIconPosition[0]), static_cast<float>(coinIconPosition[1])};
    }
    const engine::RefVector<engine::Sprite>& getHearts() const { return hearts; }
    engine::Label* getScoreLabel() const { return scoreLabel; }
    engine::Label* getCoinLabel() const { return coinLabel; }
    engine::Label* getShieldCountLabel() const { return shieldCountLabel; }
    engine::Label* getBombCountLabel() const { return bombCountLabel; }
    engine::Label* getShakabulaCountLabel() const { return shakabulaCountLabel; }
    engine::MenuItemImage* getShieldButton() const { return shieldButton; }
    engine::MenuItemImage* getBombButton() const { return bombButton; }
    engine::MenuItemImage* getShakabulaButton() const { return shakabulaButton; }
    engine::ParticleSystem* getShieldEffect() const { return shieldEffect; }
    engine::Sprite* getFlashImage() const { return flashImage; }

    static constexpr int kMaxExtraLives = 4;
    static constexpr int kBaseLives = 3;
    static constexpr int kShieldCharges = 3;
    static constexpr int kCoinValue = 4;
    static constexpr const char* kHighscoreKey = "highscore";

protected:
    HUD() = default;

private:
    // One power-up: its box and button, its count and item, and what firing
    // it does. The table holds the three in the order of their boxes.
    struct Powerup;
    enum PowerupSlot { kShakabulaSlot, kShieldSlot, kBombSlot, kPowerupSlots };
    static const Powerup kPowerups[kPowerupSlots];
    // A power-up button pressed: one used, its text shown, it fires.
    void usePowerup(const Powerup& powerup);
    void chargeShield();
    void armBomb();
    void armShakabula();
    // Shows one of the "... ACTIVATED" texts in the middle of the screen.
    void showActivation(const char* text);
    // Scales the button down and back, three times.
    void pulse(engine::Node* button);
    // The last life has gone: book the game and show the game-over layer.
    void endGame();
    // A label for "ARGH!": one that has played out, that nothing else holds
    // and that is as it was made, put back to full opacity; else a new one.
    engine::Label* cryLabel();

    int score = 0;
    int lives = kBaseLives;
    int shieldHits = 0;
    int coinsEarned = 0;
    int coinIconPosition[2] = {0, 0};
    bool gameOver = false;
    engine::RefVector<engine::Sprite> hearts;
    // The "ARGH!" labels kept for reuse: a kill then neither lays out a new
    // label nor destroys one (nor renders its text again when drawn).
    engine::RefVector<engine::Label> cries;
    std::uint64_t criesSearchPaths = 0;  // the search paths their font was found along
    static constexpr std::size_t kKeptCries = 8;
    engine::Label* scoreLabel = nullptr;
    engine::Label* coinLabel = nullptr;
    engine::Label* shakabulaCountLabel = nullptr;
    engine::Label* shieldCountLabel = nullptr;
    engine::Label* bombCountLabel = nullptr;
    engine::MenuItemImage* shakabulaButton = nullptr;
    engine::MenuItemImage* shieldButton = nullptr;
    engine::MenuItemImage* bombButton = nullptr;
    engine::ParticleSystem* shieldEffect = nullptr;
    engine::Sprite* flashImage = nullptr;
};
