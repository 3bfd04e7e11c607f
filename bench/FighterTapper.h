#pragma once
// The benchmarks' player: taps the first fighter that is up and not yet hit,
// at most every 0.4 s (every 24th frame at 60 Hz).
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "engine/testing/TestDriver.h"

inline void tapper(engine::TestDriver& driver, int frame) {
    if (frame % 24 != 0) return;
    ZarketaAssault* game = Util::gameLayer();
    if (!game) return;
    for (Terrorist* t : game->getAllTerrorists()) {
        if (t->getIsUp() && !t->getIsDying()) {
            const engine::Rect box = t->getBoundingBox();
            driver.tap(engine::Vec2(box.getMidX(), box.getMidY()));
            return;
        }
    }
}
