/*
 * Taps the middle of the first fighter in the game's list that is up and not dying, on frames 0,
 * 24, 48 and so on; without a game it does nothing.
 */
#include "bots/FighterTapper.h"

#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "engine/testing/TestDriver.h"

namespace bots {

void tapFighter(engine::TestDriver& driver, int frame) {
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

}  // namespace bots
