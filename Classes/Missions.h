#pragma once
// The career kill count and the rank it earns. The count lives in memory and
// is written back at game over; the rank lives only in the settings store.
#include "engine/base/Singleton.h"

class Missions : public engine::Singleton<Missions> {
public:
    // The one instance; the first call loads the count from "all_games_kill".
    using engine::Singleton<Missions>::getInstance;
    // Drops the instance so the next getInstance() reloads the count. The
    // game never calls it; tests use it to simulate a restart.
    using engine::Singleton<Missions>::destroyInstance;

    // Adds kills to the career count and stores (and announces) a new rank
    // when the count has entered another rank's band.
    void checkAllGamesKill(int kills);
    // Writes the in-memory count to "all_games_kill"; the argument is ignored.
    void setAllGamesKill(int ignored);
    int getAllGamesKill() const { return _allGamesKill; }

    // Stores the rank under "rank", then dispatches "new_rank" synchronously
    // with a pointer to the rank as user data (valid during the dispatch).
    void setRank(int rank);
    // The stored rank (0 when none is stored), read afresh on every call.
    int getRank() const;

    static constexpr const char* kKillsKey = "all_games_kill";
    static constexpr const char* kRankKey = "rank";
    static constexpr const char* kNewRankEvent = "new_rank";

private:
    friend class engine::Singleton<Missions>;
    Missions();
    void onSingletonCreated();  // loads the count from the settings store
    int _allGamesKill = 0;
};
