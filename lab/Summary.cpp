/*
 * Turns the played games' rows into one Summary and writes that Summary as JSON. summarize takes
 * the skills in the caller's order and scans the rows anew for plain games, power-up sets and
 * careers, then picks a single spawn curve from the curve lines. Collected samples pass through
 * spreadOf or mean, and toJson only prints what is already in the Summary. Nothing is kept between
 * calls, but the rows of one career must arrive next to each other and in playing order.
 */
#include "lab/Summary.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace lab {

namespace {

// The value at quantile q of sorted values, by linear interpolation.
double quantile(const std::vector<double>& sorted, double q) {
    // The values must be in ascending order and q must lie between 0 and 1. With five values and q
    // 0.1, at is 0.4, so the result lies 40% of the way from the first value to the second.
    if (sorted.empty()) return 0;
    const double at = q * static_cast<double>(sorted.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(std::floor(at));
    // Clamped because at q = 1, or with a single value, lo is already the last index and lo + 1
    // would read past the end.
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

// An empty list gives 0 instead of 0/0. That matters for ranks and items no career reached, since
// a NaN would be refused by the JSON writer in its default setup.
double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// Compared as whole strings with a row's uses, so the spelling and the order of the parts must
// match the rows exactly; a set not listed here is left out of the effect figures. The order here
// is also the order of the sets in the output.
const char* const kEffectSets[] = {"shield+bomb+shakabula", "bomb+shakabula", "shield+shakabula", "shield+bomb",
                                   "none"};

}  // namespace

// Takes its own copy because it sorts, which both quantile and the max at the back rely on. Empty
// input returns all zeros with count 0, before back() is touched.
Spread spreadOf(std::vector<double> values) {
    Spread s;
    std::sort(values.begin(), values.end());
    s.count = static_cast<int>(values.size());
    if (values.empty()) return s;
    s.mean = mean(values);
    s.p10 = quantile(values, 0.1);
    s.median = quantile(values, 0.5);
    s.p90 = quantile(values, 0.9);
    s.max = values.back();
    return s;
}

// Skills come out in skillOrder, and a skill missing from that list adds to the games and cut
// totals only. A skill without rows for a section gets no entry there, so the sections may list
// different skills.
Summary summarize(const std::vector<GameRow>& rows, const std::vector<std::string>& curves, unsigned seed,
                  const std::map<std::string, int>& prices, const std::vector<std::string>& skillOrder, int careerRank) {
    Summary out;
    out.seed = seed;
    out.games = static_cast<int>(rows.size());
    out.prices = prices;
    for (const GameRow& r : rows) out.cut += r.ended ? 0 : 1;

    for (const std::string& skill : skillOrder) {
        std::vector<double> score, seconds, coins;
        double kills = 0, shots = 0;
        std::map<int, std::vector<double>> byRank;
        for (const GameRow& r : rows) {
            if (r.skill != skill) continue;
            // Career games count here as well as plain games, grouped by the rank stored in the
            // row, not by rankAfter. The score, length and kill figures below use plain games
            // alone.
            if (r.plan == "games" || r.plan == "career") byRank[r.rank].push_back(r.coinsEarned);
            if (r.plan != "games") continue;
            score.push_back(r.score);
            seconds.push_back(r.seconds());
            coins.push_back(r.coinsEarned);
            kills += r.kills;
            shots += r.shots;
        }
        if (!score.empty()) {
            SkillSummary s;
            s.skill = skill;
            s.score = spreadOf(score);
            s.seconds = spreadOf(seconds);
            s.coins = spreadOf(coins);
            // A pooled ratio, not the mean of each game's ratio: games with 10 kills in 20 shots
            // and 30 in 40 give 40/60 = 0.667, where averaging the ratios would give 0.625.
            s.killsPerShot = shots > 0 ? kills / shots : 0;
            out.skills.push_back(s);
        }
        if (!byRank.empty()) {
            std::vector<RankCoins> ranks;
            // The map is keyed by rank, so the ranks come out in ascending order and only those
            // with at least one game appear.
            for (const auto& [rank, values] : byRank) ranks.push_back({rank, static_cast<int>(values.size()), mean(values)});
            out.coinsByRank.emplace_back(skill, ranks);
        }

        EffectSummary effect;
        effect.skill = skill;
        for (const char* set : kEffectSets) {
            std::vector<double> sc, sec;
            for (const GameRow& r : rows)
                if (r.plan == "effect" && r.skill == skill && r.uses == set) {
                    sc.push_back(r.score);
                    sec.push_back(r.seconds());
                }
            if (sc.empty()) continue;
            // The largest number of rows found for any one set: sets with 20, 20 and 19 rows give
            // 20. It stays 0 if no set has rows, and the skill then gets no effect entry.
            effect.seeds = std::max(effect.seeds, static_cast<int>(sc.size()));
            effect.meanScore.emplace_back(set, mean(sc));
            effect.meanSeconds.emplace_back(set, mean(sec));
        }
        if (effect.seeds > 0) out.effects.push_back(effect);

        // Careers: the rows of one job are its games in order.
        CareerSummary career;
        career.skill = skill;
        // Indexed directly by rank, hence the extra slot; slot 0 stays unused.
        std::vector<std::vector<double>> gamesTo(static_cast<std::size_t>(careerRank + 1)),
            minutesTo(static_cast<std::size_t>(careerRank + 1));
        std::map<std::string, std::vector<double>> affordable, saving;
        std::vector<double> lengths;
        // No increment in the header: i moves on by one past a row that doesn't belong, and the
        // inner loop moves it past a whole career.
        for (std::size_t i = 0; i < rows.size();) {
            if (rows[i].plan != "career" || rows[i].skill != skill) {
                ++i;
                continue;
            }
            const int job = rows[i].job;
            ++career.careers;
            double minutes = 0, earned = 0;
            int games = 0, reached = 0;
            std::map<std::string, bool> seenAfford, seenSaving;
            // A change of job number is what ends a career, so a job whose rows were split up
            // would be counted as several careers, each starting again from game 1.
            for (; i < rows.size() && rows[i].job == job; ++i) {
                const GameRow& r = rows[i];
                ++games;
                minutes += r.seconds() / 60;
                earned += r.coinsEarned;
                // One game can pass several ranks, and each gets this game's number and the
                // minutes so far, this game included. With rankAfter 1, 1, 3, rank 1 is recorded
                // at game 1 and ranks 2 and 3 both at game 3. Ranks above careerRank are not
                // recorded.
                for (int rank = reached + 1; rank <= std::min(r.rankAfter, careerRank); ++rank) {
                    gamesTo[static_cast<std::size_t>(rank)].push_back(games);
                    minutesTo[static_cast<std::size_t>(rank)].push_back(minutes);
                }
                // Keeps the highest rank so far, so a lower rankAfter later on can't make a rank
                // be recorded twice.
                reached = std::max(reached, r.rankAfter);
                for (const auto& [item, price] : prices) {
                    // Adding back what was spent gives the balance before shopping: 40 left after
                    // spending 60 meets a price of 100. Only the first such game of a career is
                    // recorded.
                    if (!seenAfford[item] && r.coinsAfter + r.coinsSpent >= price) {
                        seenAfford[item] = true;
                        affordable[item].push_back(games);
                    }
                    // Here spending is ignored: the career's total earnings are compared with the
                    // price, as if nothing had been bought.
                    if (!seenSaving[item] && earned >= price) {
                        seenSaving[item] = true;
                        saving[item].push_back(games);
                    }
                }
            }
            lengths.push_back(games);
            if (reached >= careerRank) ++career.reachedTarget;
        }
        // Leaving early is fine only because careers are the last section of the loop body;
        // anything added below would be skipped for skills without careers.
        if (career.careers == 0) continue;
        // Averaged over all careers of the skill, while the per-rank and per-item means below
        // cover only the careers that got there. A mean of 0 beside a count of 0 therefore means
        // "not reached".
        career.meanGames = mean(lengths);
        for (int rank = 1; rank <= careerRank; ++rank) {
            CareerSummary::ToRank t;
            t.rank = rank;
            t.careers = static_cast<int>(gamesTo[static_cast<std::size_t>(rank)].size());
            t.games = mean(gamesTo[static_cast<std::size_t>(rank)]);
            t.minutes = mean(minutesTo[static_cast<std::size_t>(rank)]);
            career.toRank.push_back(t);
        }
        // Pairs are sorted by price first and by item name where prices are equal, which keeps the
        // order fixed.
        std::vector<std::pair<int, std::string>> byPrice;
        for (const auto& [item, price] : prices) byPrice.emplace_back(price, item);
        std::sort(byPrice.begin(), byPrice.end());
        for (const auto& [price, item] : byPrice) {
            CareerSummary::Affordable a;
            a.item = item;
            a.price = price;
            // An item no career could afford has no entry yet; the lookup creates an empty list,
            // giving a count and mean of 0.
            a.careers = static_cast<int>(affordable[item].size());
            a.games = mean(affordable[item]);
            a.careersSaving = static_cast<int>(saving[item].size());
            a.gamesSaving = mean(saving[item]);
            career.affordable.push_back(a);
        }
        out.careers.push_back(career);
    }

    // The curve of the longest game without a Shakabula ("JOB FRAMES f:n ...").
    int bestFrames = -1;
    for (const std::string& line : curves) {
        std::istringstream in(line);
        int job = -1, frames = -1;
        // Skips lines without two leading numbers and games no longer than the best so far, so on
        // a tie the earlier line wins.
        if (!(in >> job >> frames) || frames <= bestFrames) continue;
        std::vector<std::pair<double, int>> steps;
        std::string step;
        bool good = true;
        while (in >> step) {
            const auto colon = step.find(':');
            if (colon == std::string::npos) {
                good = false;
                break;
            }
            // Frames become seconds at 60 per second: "600:3" is stored as 10 seconds and 3.
            steps.emplace_back(std::stoi(step.substr(0, colon)) / 60.0, std::stoi(step.substr(colon + 1)));
        }
        if (!good) continue;
        // Set only once the whole line has been read, so a long game with a malformed step doesn't
        // shut out a shorter, well-formed one.
        bestFrames = frames;
        out.curveJob = job;
        out.curveSeconds = frames / 60.0;
        out.curve = steps;
    }
    return out;
}

// The writer needs keys and values to alternate inside an object and each Start to have its End,
// so a new field must add both its key and its value.
std::string toJson(const Summary& s) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.SetIndent(' ', 2);
    // Further digits are dropped, not rounded: 0.6667 is written as 0.666.
    w.SetMaxDecimalPlaces(3);
    auto key = [&](const char* k) { w.Key(k); };
    // Leaves out the count. The skill entry writes it once as "games", taken from the score, since
    // score, length and coins are collected from the same rows.
    auto spread = [&](const char* name, const Spread& sp) {
        key(name);
        w.StartObject();
        key("mean"), w.Double(sp.mean);
        key("p10"), w.Double(sp.p10);
        key("median"), w.Double(sp.median);
        key("p90"), w.Double(sp.p90);
        key("max"), w.Double(sp.max);
        w.EndObject();
    };
    w.StartObject();
    key("seed"), w.Uint(s.seed);
    key("games"), w.Int(s.games);
    key("games_cut_at_time_limit"), w.Int(s.cut);
    key("store_prices");
    w.StartObject();
    for (const auto& [item, price] : s.prices) key(item.c_str()), w.Int(price);
    w.EndObject();
    key("skills");
    w.StartArray();
    for (const SkillSummary& sk : s.skills) {
        w.StartObject();
        key("skill"), w.String(sk.skill.c_str());
        key("games"), w.Int(sk.score.count);
        spread("score", sk.score);
        spread("length_s", sk.seconds);
        spread("coins_earned", sk.coins);
        key("kills_per_shot"), w.Double(sk.killsPerShot);
        w.EndObject();
    }
    w.EndArray();
    key("coins_per_game_by_rank");
    w.StartArray();
    for (const auto& [skill, ranks] : s.coinsByRank) {
        w.StartObject();
        key("skill"), w.String(skill.c_str());
        key("ranks");
        w.StartArray();
        for (const RankCoins& r : ranks) {
            w.StartObject();
            key("rank"), w.Int(r.rank);
            key("games"), w.Int(r.games);
            key("mean_coins"), w.Double(r.mean);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    key("power_up_effect");
    w.StartArray();
    for (const EffectSummary& e : s.effects) {
        w.StartObject();
        key("skill"), w.String(e.skill.c_str());
        key("seeds"), w.Int(e.seeds);
        key("mean_score");
        w.StartObject();
        for (const auto& [set, m] : e.meanScore) key(set.c_str()), w.Double(m);
        w.EndObject();
        key("mean_length_s");
        w.StartObject();
        for (const auto& [set, m] : e.meanSeconds) key(set.c_str()), w.Double(m);
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    key("careers");
    w.StartArray();
    for (const CareerSummary& c : s.careers) {
        w.StartObject();
        key("skill"), w.String(c.skill.c_str());
        key("careers"), w.Int(c.careers);
        key("reached_target_rank"), w.Int(c.reachedTarget);
        key("mean_games"), w.Double(c.meanGames);
        key("to_rank");
        w.StartArray();
        for (const auto& t : c.toRank) {
            w.StartObject();
            key("rank"), w.Int(t.rank);
            key("careers_reaching"), w.Int(t.careers);
            key("mean_games"), w.Double(t.games);
            key("mean_minutes"), w.Double(t.minutes);
            w.EndObject();
        }
        w.EndArray();
        key("affordable");
        w.StartArray();
        for (const auto& a : c.affordable) {
            w.StartObject();
            key("item"), w.String(a.item.c_str());
            key("price"), w.Int(a.price);
            key("careers_with_balance"), w.Int(a.careers);
            key("mean_games_to_balance"), w.Double(a.games);
            key("careers_by_saving"), w.Int(a.careersSaving);
            key("mean_games_by_saving"), w.Double(a.gamesSaving);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    key("spawn_curve");
    w.StartObject();
    // If no curve line was usable, this is -1, with a length of 0 and an empty list of steps.
    key("from_job"), w.Int(s.curveJob);
    key("game_length_s"), w.Double(s.curveSeconds);
    key("steps");
    w.StartArray();
    // Each step is a two-element array, seconds first and then the number, in the order the curve
    // line gave them.
    for (const auto& [t, n] : s.curve) {
        w.StartArray();
        w.Double(t);
        w.Int(n);
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace lab
