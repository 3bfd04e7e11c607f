#pragma once
// The battlefield layer of the game scene: eighteen fighters in three rows
// of six, raised at random under a spawn timer; the game grows harder over
// time. Touches kill fighters and fire the armed power-ups.
#include "Classes/Battlefield.h"
#include "Classes/Terrorist.h"
#include "engine/base/Types.h"
#include "engine/scene/Layer.h"
#include "engine/scene/RefVector.h"

namespace engine {
class Scene;
}

class ZarketaAssault : public engine::Layer, public Battlefield {
public:
    // The game scene (tag 2) with its layers, by tag: the battlefield (0),
    // the HUD (1), the pause layer (3), the game-over layer (4), the alert (5).
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(ZarketaAssault)
    ~ZarketaAssault() override;
    bool init() override;
    void onEnterTransitionDidFinish() override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void update(float dt) override { tick(dt); }

    // Builds the battlefield and starts the per-frame tick (once per layer).
    void initializeGame();
    // Raises one fighter picked at random among those that are down.
    void showTerrorist();
    void tick(float dt);
    void dropBomb(const engine::Vec2& point);
    void dropShakabula();

    int getTerroristCap() const { return terroristCap; }
    int getTerroristsAtOnce() const { return terroristsAtOnce; }
    float getSpawnInterval() const { return spawnInterval; }
    float getSpawnTimer() const { return spawnTimer; }
    float getLevelUpTime() const { return levelUpTime; }
    float getLevelUpTimer() const { return levelUpTimer; }

    // Blast square of the bomb around the touch point.
    static constexpr float kBombReachLow = 325;  // to the left and below
    static constexpr float kBombSide = 725;      // so 400 to the right and above
    static constexpr int kRows = 3;
    static constexpr int kColumns = 6;

protected:
    ZarketaAssault() = default;

private:
    // A kill by bomb or Shakabula: it scores, with no coin and no highlight.
    void scored();

    int terroristCap = 15;
    int terroristsAtOnce = 3;
    float spawnInterval = 0.5f;
    float spawnTimer = 0;
    float levelUpTime = 10.0f;
    float levelUpTimer = 0;
    bool battlefieldBuilt = false;
};
