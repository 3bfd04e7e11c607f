/*
 * Sums up the games a bot plays and prints them beside the stored progress. Once the end watch
 * reports a game over, afterFrame adds the HUD's score and coins to the running sums, and totals
 * sets those next to the best score and career kills read from storage.
 */
#include "bots/GameTally.h"

#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Missions.h"
#include "Classes/Util.h"
#include "engine/app/Director.h"
#include "engine/storage/UserDefault.h"
#include "services/inventory/InventoryService.h"

#include <cstdio>

namespace bots {

namespace {

int balance(const char* item) {
    services::InventoryError error;
    return services::InventoryService::getInstance()->getItemBalance(item, &error);
}

}  // namespace

void GameTally::printStart() {
    std::printf("zarketa: start: coins %d, heart %d, shield %d, bomb %d, shakabula %d, highscore %d, career %d\n",
                balance("coins"), balance("heart"), balance("shield"), balance("bomb"), balance("shakabula"),
                highscore(), engine::UserDefault::getInstance()->getIntegerForKey(Missions::kKillsKey, 0));
    // Without the flush, a piped stdout could hold the line back in its buffer.
    std::fflush(stdout);
}

int GameTally::highscore() { return engine::UserDefault::getInstance()->getIntegerForKey(HUD::kHighscoreKey, 0); }

bool GameTally::afterFrame(engine::Director* director) {
    auto* over = Util::gameOverLayer();
    const bool shown = over && over->isShown();
    HUD* hud = shown ? Util::hud() : nullptr;  // looked up only when a game may have ended
    // The watch is asked on each call, also while no game over shows; a missing HUD counts as not
    // shown.
    if (!_ends.ended(director->getRunningScene(), shown && hud)) return false;
    ++_games;
    _kills += hud->getScore();
    _coins += hud->getCoinsEarned();
    _hearts += number_of_lives;
    std::printf("game %d: score %d, coins %d, hearts used %d, best %d\n", _games, hud->getScore(),
                hud->getCoinsEarned(), number_of_lives, highscore());
    std::fflush(stdout);
    return true;
}

std::string GameTally::totals() const {
    // The career as stored: kills of a game still running count only once it ends.
    const int stored = engine::UserDefault::getInstance()->getIntegerForKey(Missions::kKillsKey, 0);
    // With 120 kills stored and 127 counted over all games, 7 belong to the unfinished one; at 0
    // the suffix is left out.
    const int unfinished = Missions::getInstance()->getAllGamesKill() - stored;
    char text[240];
    // Six ints of at most 11 characters each, plus the words between them, stay well below 240.
    std::snprintf(text, sizeof text, "%d games, %d kills, %d coins, %d hearts used, best %d, career %d", _games, _kills,
                  _coins, _hearts, highscore(), stored);
    std::string out = text;
    if (unfinished > 0) out += " (and " + std::to_string(unfinished) + " kills in the unfinished game)";
    return out;
}

}  // namespace bots
