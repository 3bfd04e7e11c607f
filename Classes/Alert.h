#pragma once
// The game scene's rank-up alert: on "new_rank" it shows the new rank's icon
// as a badge in the bottom-right corner for the rest of the game and slides
// a panel with the promotion message up from the bottom edge for five
// seconds, with particles and a fanfare.
#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace engine {
class EventCustom;
class Label;
class ParticleSystem;
}  // namespace engine

// The rank the last "new_rank" event carried in this process (0 before the
// first). It outlives the alerts, so a later game starts with that badge.
extern int rank_event;

class Alert : public engine::Layer {
public:
    ZK_CREATE_FUNC(Alert)
    ~Alert() override;
    bool init() override;

    // Sets badge and message from rank_event; runs the promotion animation
    // when showPanel is true.
    void setRankIcon(bool showPanel);
    // Restarts the particles, plays the fanfare and slides the panel up,
    // holds it five seconds, stops the particles and slides it down.
    void showRankPanel();
    // Stops the particle system (the animation's callback).
    void resetSystem();

    engine::Sprite* getRankBadge() const { return _rankBadge; }
    engine::Sprite* getPanel() const { return _panel; }
    engine::Label* getMessageLabel() const { return _messageLabel; }
    engine::ParticleSystem* getParticles() const { return _particles; }

    static constexpr const char* kRankUpSound = "rankup.aac";

protected:
    Alert() = default;

private:
    void onNewRank(engine::EventCustom* event);

    engine::Sprite* _rankBadge = nullptr;
    engine::RefPtr<engine::Sprite> _panel;
    engine::Label* _messageLabel = nullptr;
    engine::ParticleSystem* _particles = nullptr;
    engine::RefPtr<engine::EventListenerCustom> _listener;
};
