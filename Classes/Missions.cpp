/*
 * Keeps a running kill total and turns it into a stored, announced rank. The count is loaded when
 * the singleton is created, grows in checkAllGamesKill and reaches the settings store only through
 * setAllGamesKill. RankTable maps the count to a rank, and a changed rank goes through setRank.
 */
#include "Classes/Missions.h"

#include "Classes/RankTable.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/storage/UserDefault.h"

Missions::Missions() = default;

void Missions::onSingletonCreated() {
    engine::log("creating a missions singleton class");
    _allGamesKill = engine::UserDefault::getInstance()->getIntegerForKey(kKillsKey, 0);
    engine::log("logging allgameskill : %d", _allGamesKill);
}

void Missions::checkAllGamesKill(int kills) {
    // Wrap-around rather than signed overflow: a count pushed past the top
    // turns negative, which no band holds.
    _allGamesKill = static_cast<int>(static_cast<unsigned>(_allGamesKill) + static_cast<unsigned>(kills));
    engine::log("missions score : %d", kills);
    engine::log("missions _allGamesKill : %d", _allGamesKill);

    const int rank = RankTable::rankForKills(_allGamesKill);
    if (rank < 0) return;  // below 100: the stored rank stays whatever it is

    // Compared with the stored rank, so further kills inside the same band announce nothing.
    if (getRank() != rank) {
        engine::log("Rank %d achieved", rank);
        setRank(rank);
    }
    if (rank == RankTable::kHighestRank) engine::log("IF U DEY C DIS OMO GUY U BI BAD O!!!!!");
}

void Missions::setAllGamesKill(int) {
    engine::UserDefault::getInstance()->setIntegerForKey(kKillsKey, _allGamesKill);
}

void Missions::setRank(int rank) {
    // Stored before the event goes out, so a listener that calls getRank already reads the new
    // value.
    engine::UserDefault::getInstance()->setIntegerForKey(kRankKey, rank);
    engine::log("rank : %d", rank);
    int data = rank;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kNewRankEvent, &data);
}

int Missions::getRank() const { return engine::UserDefault::getInstance()->getIntegerForKey(kRankKey, 0); }
