/*
 * Turns a game's row into one CSV line and back. The header, the writer and the reader share a
 * fixed order of 22 columns, so a new column has to go into all three, along with the reader's
 * count and indexes. Text is written unquoted, so a comma inside a field would shift the columns
 * after it.
 */
#include "lab/GameRow.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace lab {

std::string csvHeader() {
    return "plan,job,game,seed,skill,uses,shop,rank,score,length_s,kills,shots,hearts_used,shields_used,bombs_used,"
           "shakabulas_used,coins_earned,coins_spent,coins_after,rank_after,ended,frames";
}

std::string toCsv(const GameRow& r) {
    // The length is written from the frame count (kept too, last), so it reads back exactly.
    char numbers[320];
    // Seconds with two decimals, cut rather than rounded, in integer arithmetic: 100 frames give
    // 100 / 60 = 1 and 40 * 100 / 60 = 66, so 1.66.
    std::snprintf(numbers, sizeof numbers, ",%d,%d,%d.%02d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", r.rank, r.score,
                  r.frames / 60, (r.frames % 60) * 100 / 60, r.kills, r.shots, r.heartsUsed, r.shieldsUsed, r.bombsUsed,
                  r.shakabulasUsed, r.coinsEarned, r.coinsSpent, r.coinsAfter, r.rankAfter, r.ended, r.frames);
    return r.plan + "," + std::to_string(r.job) + "," + std::to_string(r.game) + "," + std::to_string(r.seed) + "," +
           r.skill + "," + r.uses + "," + r.shop + numbers;
}

bool fromCsv(const std::string& line, GameRow& r) {
    std::vector<std::string> f;
    std::stringstream in(line);
    std::string p;
    while (std::getline(in, p, ',')) f.push_back(p);
    if (f.size() != 22) return false;
    auto num = [](const std::string& s, long& v) {
        if (s.empty()) return false;
        char* end = nullptr;
        errno = 0;
        v = std::strtol(s.c_str(), &end, 10);
        return errno == 0 && *end == '\0';
    };
    long v[22] = {};
    // Counted from 0. Column 9, the length in seconds, is left out because column 21 has the exact
    // frame count. The numbers are all checked before r is touched, so a refused line, such as the
    // header with "job" in column 1, leaves r as it was.
    const int ints[] = {1, 2, 3, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    for (int i : ints)
        if (!num(f[static_cast<std::size_t>(i)], v[i])) return false;
    r.plan = f[0];
    r.job = static_cast<int>(v[1]);
    r.game = static_cast<int>(v[2]);
    r.seed = static_cast<unsigned>(v[3]);
    r.skill = f[4];
    r.uses = f[5];
    r.shop = f[6];
    r.rank = static_cast<int>(v[7]);
    r.score = static_cast<int>(v[8]);
    r.kills = static_cast<int>(v[10]);
    r.shots = static_cast<int>(v[11]);
    r.heartsUsed = static_cast<int>(v[12]);
    r.shieldsUsed = static_cast<int>(v[13]);
    r.bombsUsed = static_cast<int>(v[14]);
    r.shakabulasUsed = static_cast<int>(v[15]);
    r.coinsEarned = static_cast<int>(v[16]);
    r.coinsSpent = static_cast<int>(v[17]);
    r.coinsAfter = static_cast<int>(v[18]);
    r.rankAfter = static_cast<int>(v[19]);
    r.ended = static_cast<int>(v[20]);
    r.frames = static_cast<int>(v[21]);
    return true;
}

}  // namespace lab
