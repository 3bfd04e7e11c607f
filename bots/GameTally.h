#pragma once
// What the bots' runs print about the games they play: the stored state
// at the start, one line per finished game, and the totals at the end.
#include "bots/GameEndWatch.h"

#include <string>

namespace engine {
class Director;
}

namespace bots {

class GameTally {
public:
    // "zarketa: start: coins C, heart H, ..., highscore B, career K".
    static void printStart();
    // The stored best score.
    static int highscore();

    // Called after each frame: on the first frame that shows a game's
    // game-over layer, counts the game and prints "game N: score ...".
    // True on that frame.
    bool afterFrame(engine::Director* director);

    // "N games, K kills, C coins, H hearts used, best B, career X", X as
    // stored, then " (and U kills in the unfinished game)" when one is running.
    std::string totals() const;
    int games() const { return _games; }

private:
    GameEndWatch _ends;
    int _games = 0, _kills = 0, _coins = 0, _hearts = 0;
};

}  // namespace bots
