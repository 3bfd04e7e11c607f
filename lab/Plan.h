#pragma once
// What a lab run plays: the named skill levels, the players made of them,
// and the list of jobs (single games and careers), each with its own seed.
// The list depends only on the options, never on how many processes play it,
// so the same options always give the same games.
#include <optional>
#include <string>
#include <vector>

namespace lab {

// A skill level of the bot player: how late it reacts to a fighter that has
// risen (uniform between the two delays, in seconds; a fighter fires 3.5 s
// after rising), the rest its finger needs between taps, the share of taps
// that land on the fighter aimed at, and the chance per look at a crowded
// field of reaching for a bomb or a Shakabula.
struct Skill {
    const char* name;
    double minDelay;
    double maxDelay;
    double tapGap;
    double accuracy;
    double powerUpChance;
};

// novice, casual, regular, skilled, expert ("regular" plays as the zarketa
// program's own headless bot, whose defaults it keeps).
const std::vector<Skill>& skills();
const Skill* findSkill(const std::string& name);

// The balances a player starts a job with.
struct Stock {
    int coins = 0;
    int heart = 0;
    int shield = 0;
    int bomb = 0;
    int shakabula = 0;
};

// The power-ups the bot may fire.
struct Uses {
    bool shield = true;
    bool bomb = true;
    bool shakabula = true;
    // "shield+bomb+shakabula", a subset joined with '+', or "none".
    std::string text() const;
};

struct Player {
    std::string skill;
    int rank = 0;  // the career rank it starts at (its kill count is the rank's lowest)
    Stock stock;
    Uses uses;
    // Store items bought after each game, in this order, each once when the
    // coins allow it (empty: never buys).
    std::vector<std::string> shop;
    std::string shopText() const;  // the items joined with '+', or "none"
};

enum class JobKind { Game, Career };

struct Job {
    int id = 0;
    JobKind kind = JobKind::Game;
    std::string plan;  // "games", "effect" or "career"
    unsigned seed = 0;
    Player player;
    int maxGames = 1;    // a career ends after this many games...
    int targetRank = -1; // ...or once it reaches this rank (-1: no rank target)
};

struct LabOptions {
    bool help = false;
    unsigned seed = 1;
    int processes = 0;  // 0: one per core
    std::string out = "lab-out";
    std::vector<std::string> skills;  // empty: all
    // Single games: this many per skill and starting rank.
    int games = 100;
    std::vector<int> ranks{0, 3, 6, 9, 11};
    Stock stock;
    Uses uses;
    // Paired games for the effect of each power-up: per skill, this many
    // seeds, each played with every power-up, without each one, and without any.
    int effectGames = 40;
    Stock effectStock{0, 0, 2, 4, 1};
    // Careers: per skill, from a fresh install until careerRank or careerGames.
    int careers = 3;
    int careerRank = 6;
    int careerGames = 600;
    std::vector<std::string> shop{"bomb", "heart", "shield"};
    // A game still running after this many simulated minutes is cut there.
    double maxMinutes = 30;
    bool report = true;
    bool progress = true;
    // Testing: the first try of this job kills its worker.
    std::optional<int> crashJob;
    // Worker mode (started by the lab itself, with its data folder).
    bool worker = false;
    std::string workerFolder;
};

// Fills options from the arguments; false with a message on a bad one.
bool parseLabOptions(const std::vector<std::string>& args, LabOptions& options, std::string& error);
std::string labUsage(const std::string& program);

std::vector<Job> buildPlan(const LabOptions& options);

// A seed for one stream of games, mixed from the run's seed (splitmix64).
unsigned mixSeed(unsigned seed, unsigned stream, unsigned index);

}  // namespace lab
