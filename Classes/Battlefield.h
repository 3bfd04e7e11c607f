#pragma once
// The battlefield as the HUD sees it: the fighters in their places and the
// power-ups armed for the next touch. The game layer is one; the HUD arms
// it and, when the game ends, stops the fighters that are up. Holding this
// state below both, the HUD never calls into the layer that builds it.
#include "Classes/Terrorist.h"
#include "engine/scene/RefVector.h"

class Battlefield {
public:
    virtual ~Battlefield();

    // The fighters whose getIsUp() equals up, in creation order.
    engine::RefVector<Terrorist> getTerrorists(bool up) const;
    // Every fighter in creation order: bottom row first, each row left to right.
    const engine::RefVector<Terrorist>& getAllTerrorists() const { return terrorists; }
    // The next touch fires the bomb at its point (armed) or not.
    void setBomb(bool armed) { bombArmed = armed; }
    // The next touch fires the Shakabula (armed) or not.
    void setShakabula(bool armed) { shakabulaArmed = armed; }
    bool isBombArmed() const { return bombArmed; }
    bool isShakabulaArmed() const { return shakabulaArmed; }

protected:
    Battlefield() = default;

    engine::RefVector<Terrorist> terrorists;
    bool bombArmed = false;
    bool shakabulaArmed = false;
};
