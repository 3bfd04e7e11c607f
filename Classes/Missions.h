#pragma once
// The career kill count and the rank it earns. The count lives in memory and
// is written back at game over; the rank lives only in the settings store.

class Missions {
public:
    // The one instance; the first call loads the count from "all_games_kill".
    static Missions* getInstance();
    // Drops the instance so the next getInstance() reloads the count. The
    // game never calls it; tests use it to simulate a restart.
    static void destroyInstance();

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
    Missions();
    int _allGamesKill = 0;
};
