#pragma once
// The twelve career ranks: kill bands, titles, promotion messages and icons.
// Everything that derives, shows or announces a rank reads this one table.
#include <climits>

enum class RankIconSource {
    None,         // rank 0 has no icon
    SpriteFrame,  // looked up in the sprite-frame cache ("sprite2.plist")
    ImageFile,    // loaded as an image file by name
};

struct RankInfo {
    int rank;
    int minKills;  // closed band [minKills, maxKills] of career kills
    int maxKills;
    const char* title;             // shown by the rank screen
    const char* promotionMessage;  // shown by the rank-up alert; "" for rank 0
    const char* icon;              // "" for rank 0
    RankIconSource iconSource;
    // The rank screen's line towards the next rank ("%d" = kills still
    // needed) and the career count where that next rank starts; rank 11 has
    // no next rank ("" and 0).
    const char* nextMissionLine;
    int nextThreshold;
};

class RankTable {
public:
    static constexpr int kLowestRank = 0;
    static constexpr int kHighestRank = 11;
    static constexpr int kRankCount = 12;

    // The entry of a rank 0..11, or null for any other number.
    static const RankInfo* find(int rank);

    // The rank whose band holds the count, as the career count derives it:
    // the bands of ranks 1 to 10 are tried in order as unsigned differences
    // (so a negative count matches none), then 150,000 or more is rank 11.
    // -1 when none applies (any count below 100, negative counts included).
    static int rankForKills(int count);

    RankTable() = delete;
};
