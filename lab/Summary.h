#pragma once
// What the rows add up to: per skill the spread of scores and lengths, coins
// per game by rank, the effect of each power-up (paired seeds), the games and
// minutes a career takes to each rank and when each store item becomes
// affordable, and the spawn curve as the game played it. Written as JSON and
// read by the report. Everything here is computed from the rows alone, so
// it is the same whatever number of processes played them.
#include "lab/GameRow.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lab {

struct Spread {
    int count = 0;
    double mean = 0, p10 = 0, median = 0, p90 = 0, max = 0;
};
Spread spreadOf(std::vector<double> values);

struct SkillSummary {
    std::string skill;
    Spread score, seconds, coins;
    double killsPerShot = 0;
};

struct RankCoins {
    int rank = 0;
    int games = 0;
    double mean = 0;
};

struct EffectSummary {
    std::string skill;
    int seeds = 0;
    // Mean score per set of power-ups the bot may fire ("shield+bomb+shakabula", ...).
    std::vector<std::pair<std::string, double>> meanScore;
    std::vector<std::pair<std::string, double>> meanSeconds;
};

struct CareerSummary {
    std::string skill;
    int careers = 0;
    int reachedTarget = 0;
    double meanGames = 0;
    struct ToRank {
        int rank = 0;
        int careers = 0;  // that reached it
        double games = 0, minutes = 0;
    };
    std::vector<ToRank> toRank;  // ranks 1..target
    struct Affordable {
        std::string item;
        int price = 0;
        int careers = 0;          // in which the balance before shopping reached the price
        double games = 0;         // first game after which it did, on average over those
        int careersSaving = 0;    // in which the coins earned so far reached it
        double gamesSaving = 0;
    };
    std::vector<Affordable> affordable;
};

struct Summary {
    unsigned seed = 0;
    int games = 0;
    int cut = 0;  // games stopped at the time limit
    std::map<std::string, int> prices;
    std::vector<SkillSummary> skills;
    std::vector<std::pair<std::string, std::vector<RankCoins>>> coinsByRank;
    std::vector<EffectSummary> effects;
    std::vector<CareerSummary> careers;
    // The spawn curve: (seconds into the game, fighters allowed up at once),
    // from the longest game played without a Shakabula.
    int curveJob = -1;
    double curveSeconds = 0;
    std::vector<std::pair<double, int>> curve;
};

// rows: every row in the plan's order; curves: per job, as the workers sent them.
Summary summarize(const std::vector<GameRow>& rows, const std::vector<std::string>& curves, unsigned seed,
                  const std::map<std::string, int>& prices, const std::vector<std::string>& skillOrder, int careerRank);

std::string toJson(const Summary& summary);

}  // namespace lab
