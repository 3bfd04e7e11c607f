#pragma once
// One game as the lab records it: a CSV row, written by the workers and read
// back by the summary and the report.
#include <string>
#include <vector>

namespace lab {

struct GameRow {
    std::string plan;   // "games", "effect", "career"
    int job = 0;        // the job in the plan's list
    int game = 0;       // the game's number within its job (careers: 1, 2, ...)
    unsigned seed = 0;  // the job's seed
    std::string skill;
    std::string uses;   // the power-ups the bot may fire
    std::string shop;   // what a career buys after each game
    int rank = 0;       // career rank when the game started
    int score = 0;
    int frames = 0;     // the game's length in 60 Hz frames
    int kills = 0;      // fighters killed by a tap (the rest of the score: bombs and Shakabulas)
    int shots = 0;      // taps at fighters, hits and misses
    int heartsUsed = 0;
    int shieldsUsed = 0;
    int bombsUsed = 0;
    int shakabulasUsed = 0;
    int coinsEarned = 0;
    int coinsSpent = 0;  // in the store after this game
    int coinsAfter = 0;  // the balance after the game and the store
    int rankAfter = 0;
    int ended = 1;       // 0: cut at the time limit while still going

    double seconds() const { return frames / 60.0; }
};

// The CSV header line (no newline).
std::string csvHeader();
// The row as a CSV line (no newline). Text fields hold no commas or quotes.
std::string toCsv(const GameRow& row);
// Reads a line written by toCsv; false when it is not one.
bool fromCsv(const std::string& line, GameRow& row);

}  // namespace lab
