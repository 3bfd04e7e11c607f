/*
 * Copies the matching fighters into a new list, leaving the field's own untouched.
 */
#include "Classes/Battlefield.h"

Battlefield::~Battlefield() = default;

engine::RefVector<Terrorist> Battlefield::getTerrorists(bool up) const {
    engine::RefVector<Terrorist> out;
    for (Terrorist* t : terrorists)
        if (t->getIsUp() == up) out.pushBack(t);
    return out;
}
