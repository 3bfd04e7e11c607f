#pragma once
// One enemy fighter: rises, aims, and fires once when his up-time runs out
// unless he is tapped first; a tap kills him. Whoever places him says
// where his shots go: he knows nothing of the score.
#include "engine/scene/Sprite.h"

#include <functional>
#include <utility>

class Terrorist : public engine::Sprite {
public:
    // A new fighter with the start values, showing "bh/0000"; null when
    // the sprite sheet is not loaded.
    static Terrorist* create();
    bool initFighter();

    // Raises the fighter: up and armed at once, fires after upTime. A raise
    // also clears a dying mark left by a death cut short (stopEarly), so a
    // raised fighter can always be tapped.
    void start();
    // The same, with a shot that costs nothing when noPenalty is true.
    void start(bool noPenalty);
    // Begins the aim loop, if he is still up.
    void startLoopAnimation();
    // Fires if armed, then ducks.
    void stop();
    // Ducks without firing; down at once.
    void stopEarly();
    // The shot: calls the shot handler when it counts (armed, with a penalty).
    void reset();
    // What a shot that counts calls; the battlefield hands its fighters one
    // that reaches the HUD. Without one a shot costs nothing.
    void setOnShot(std::function<void()> onShot) { _onShot = std::move(onShot); }
    // Dies: the death animation, then down.
    void wasTapped();

    bool getIsUp() const { return isUp; }
    bool getIsDying() const { return isDying; }
    bool getArmed() const { return armed; }
    bool getNoPenalty() const { return noPenalty; }
    float getUpTime() const { return upTime; }
    void setIsUpFalse();
    void setIsDyingTrue();

    static constexpr float kUpTime = 3.5f;

protected:
    Terrorist() = default;

private:
    bool isUp = false;
    bool isDying = false;
    bool armed = false;
    bool noPenalty = false;
    float upTime = kUpTime;
    std::function<void()> _onShot;
};
