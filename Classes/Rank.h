#pragma once
// The rank screen: the player's rank title and icon, the career kill count
// and a line scrolling across the foot of the screen with the kills the
// next rank needs. Filled once, when built.
#include "engine/scene/Layer.h"

namespace engine {
class Label;
class Scene;
class Sprite;
}  // namespace engine

class Rank : public engine::Layer {
public:
    // A new scene holding one new rank layer.
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(Rank)
    bool init() override;

    // Fills the labels and the icon from the stored rank and the career count.
    void loadData();
    void update(float dt) override { tick(dt); }
    // Moves the next-mission line left one point per frame, wrapping it to
    // the right edge (the frame time is not used).
    void tick(float dt);
    // Pops back to the title.
    void GoBack(engine::Ref* sender);
    // Replaces this screen with the loadout screen through a 1 s fade.
    void GoToPlay(engine::Ref* sender);
    // Back (6) or Backspace (7): GoBack.
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    engine::Label* getRankTitleLabel() const { return _rankTitle; }
    engine::Label* getTotalLabel() const { return _totalLabel; }
    engine::Label* getCountLabel() const { return _countLabel; }
    engine::Label* getNextMissionLabel() const { return _nextMission; }
    engine::Sprite* getRankIcon() const { return _rankIcon; }
    // The frame round the icon; hidden for a rank without one.
    engine::Sprite* getIconBox() const { return _iconBox; }

    static constexpr const char* kTopRankLine = "You are now the Supreme Ranking Officer";

protected:
    Rank() = default;

private:
    engine::Label* _rankTitle = nullptr;
    engine::Label* _totalLabel = nullptr;
    engine::Label* _countLabel = nullptr;
    engine::Label* _nextMission = nullptr;
    engine::Sprite* _rankIcon = nullptr;
    engine::Sprite* _iconBox = nullptr;
};
