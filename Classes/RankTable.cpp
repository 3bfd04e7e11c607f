/*
 * Holds the rank bands as one constant array and answers two lookups on it: find goes from a rank
 * number to its row, and rankForKills goes from a kill count to a rank number. The array is
 * indexed directly by rank, so row order is part of the contract. Nothing here changes at run
 * time.
 */
#include "Classes/RankTable.h"

namespace {

using S = RankIconSource;

// Three things must stay in step when a row is edited: its position equals its rank, its band
// starts one above the previous band's end, and its nextThreshold equals the next row's minKills.
// Adding a rank also means changing the constants in the header and the loop bound in
// rankForKills.
constexpr RankInfo kRanks[RankTable::kRankCount] = {
    {0, INT_MIN, 99, "Cadet", "", "", S::None,
     "Next mission: Take out %d terrorists to become Second Lieutenant!", 100},
    {1, 100, 499, "Second Lieutenant", "You are now 2nd LIEUTENANT", "secondlieutenanticon.png", S::SpriteFrame,
     "Next mission: Take out %d terrorists to become First Lieutenant!", 500},
    {2, 500, 999, "First Lieutenant", "You are now 1st LIEUTENANT", "firstlieutenanticon.png", S::SpriteFrame,
     "Next mission: Take out %d terrorists to become a Captain!", 1000},
    {3, 1000, 4999, "Captain", "You are now a CAPTAIN", "captainicon.png", S::SpriteFrame,
     "Next mission: Take out %d terrorists to become Major!", 5000},
    {4, 5000, 9999, "Major", "You are now a MAJOR", "majoricon.png", S::SpriteFrame,
     "Next mission: Take out %d terrorists to become LT-Colonel!", 10000},
    {5, 10000, 19999, "LT-Colonel", "You are now a LT-COLONEL", "lieutenantcolonelicon.png", S::SpriteFrame,
     "Next mission: Take out %d terrorists to become Colonel!", 20000},
    {6, 20000, 49999, "Colonel", "You are now a COLONEL", "colonelicon.png", S::SpriteFrame,
     "Next mission: Take out %d terrorists to become BGD-General!", 50000},
    {7, 50000, 59999, "BGD-General", "You are now a BGD-GENERAL", "brigadiergeneralicon.png", S::SpriteFrame,
     "Next mission: Take out %d terrorists to become MAJ-General!", 60000},
    {8, 60000, 79999, "MAJ-General", "You are now a MAJ-GENERAL", "twostars.png", S::ImageFile,
     "Next mission: Take out %d terrorists to become LT-General!", 80000},
    {9, 80000, 99999, "LT-General", "You are now a LT-GENERAL", "threestars.png", S::ImageFile,
     "Next mission: Take out %d terrorists to become General!", 100000},
    {10, 100000, 149999, "General", "You are now a GENERAL", "fourstars.png", S::ImageFile,
     "Next mission: Take out %d terrorists to become The General of the Army(GOA)", 150000},
    {11, 150000, INT_MAX, "GOA", "You are the SUPREME COMMANDER", "generalofthearmyicon.png", S::SpriteFrame, "",
     0},
};

}  // namespace

const RankInfo* RankTable::find(int rank) {
    if (rank < kLowestRank || rank > kHighestRank) return nullptr;
    return &kRanks[rank];
}

int RankTable::rankForKills(int count) {
    for (int rank = 1; rank <= 10; ++rank) {
        const RankInfo& r = kRanks[rank];
        // Unsigned arithmetic: a count below the band wraps to a huge
        // difference and fails the test, which is how negative counts miss.
        const unsigned offset = static_cast<unsigned>(count) - static_cast<unsigned>(r.minKills);
        // For a count of 750, rank 1 gives 650 against a width of 399 and fails; rank 2 gives 250
        // against 499 and is returned.
        const unsigned width = static_cast<unsigned>(r.maxKills) - static_cast<unsigned>(r.minKills);
        if (offset <= width) return rank;
    }
    if (count >= kRanks[kHighestRank].minKills) return kHighestRank;
    // Counts below 100 end here and not at rank 0, and find returns null for -1, so callers must
    // handle that value themselves.
    return -1;
}
