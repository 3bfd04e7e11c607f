/*
 * Reads the lab's command line into options and expands them into the list of jobs to play. One
 * option table drives both the parser and the usage text, so an option added there shows up in
 * both. Each value is checked while it is parsed, and buildPlan relies on that: it looks up skill
 * names without testing for null and packs ranks into seed streams that have room for 0 to 15.
 * Every job's seed is derived from the run's seed, the plan, the skill and a counter, never from
 * the job's place in the list.
 */
#include "lab/Plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace lab {

namespace {

// The position in this table goes into the seeds buildPlan derives. A level appended at the end
// leaves the others' games as they are, while one inserted earlier shifts the levels below it to
// other seeds.
const std::vector<Skill> kSkills = {
    // name      reaction (s)  gap    aim    power-ups
    {"novice", 1.0, 3.4, 0.70, 0.75, 0.010},
    {"casual", 0.8, 3.2, 0.50, 0.85, 0.015},
    {"regular", 0.5, 3.0, 0.30, 1.00, 0.020},
    {"skilled", 0.4, 2.2, 0.25, 0.92, 0.030},
    {"expert", 0.3, 1.5, 0.20, 0.95, 0.040},
};

// The store's own item names. They differ from the balances parseStock knows: heart_3 can be
// bought but is no balance, and coins are a balance but not for sale.
const char* const kStoreItems[] = {"heart", "heart_3", "shield", "bomb", "shakabula"};

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    // getline gives no empty part after a final separator, so it is added here: "a,b," becomes
    // "a", "b" and "", and the callers refuse the empty name instead of overlooking the stray
    // comma. An empty text gives an empty list.
    if (!text.empty() && text.back() == sep) parts.emplace_back();
    return parts;
}

// Accepts the text only if strtol uses all of it and the result lies within lo and hi, both
// included. "12x", an empty text and a number too large for long all fail, and value then keeps
// what it had.
bool toInt(const std::string& text, long lo, long hi, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    value = v;
    return true;
}

// Starts from a fresh Stock, so items not named fall back to its defaults and nothing remains of
// an earlier --stock. "coins=500,bomb=3" sets those two; an item named twice keeps its last
// number. On failure the pairs before the bad one are already stored, so the caller must not use
// the stock.
bool parseStock(const std::string& text, Stock& stock, std::string& error) {
    stock = Stock{};
    if (text == "none") return true;
    for (const std::string& pair : split(text, ',')) {
        const auto eq = pair.find('=');
        long n = 0;
        if (eq == std::string::npos || !toInt(pair.substr(eq + 1), 0, 1000000, n)) {
            error = "--stock wants ITEM=N,... (coins, heart, shield, bomb, shakabula), not \"" + text + "\"";
            return false;
        }
        const std::string item = pair.substr(0, eq);
        // Points at the balance the name stands for, or is null for an unknown name, so the check
        // and the store below serve all five items.
        int* slot = item == "coins" ? &stock.coins : item == "heart" ? &stock.heart : item == "shield" ? &stock.shield
                  : item == "bomb" ? &stock.bomb : item == "shakabula" ? &stock.shakabula : nullptr;
        if (!slot) {
            error = "--stock: there is no item \"" + item + "\" (coins, heart, shield, bomb, shakabula)";
            return false;
        }
        *slot = static_cast<int>(n);
    }
    return true;
}

bool parseUses(const std::string& text, Uses& uses, std::string& error) {
    // Everything starts switched off and each name switches one on, so "bomb" alone means no
    // shield and no shakabula.
    uses = Uses{false, false, false};
    if (text == "none") return true;
    for (const std::string& name : split(text, ',')) {
        if (name == "shield") uses.shield = true;
        else if (name == "bomb") uses.bomb = true;
        else if (name == "shakabula") uses.shakabula = true;
        else {
            error = "--use wants power-ups from shield, bomb, shakabula (or none), not \"" + name + "\"";
            return false;
        }
    }
    return true;
}

// One command-line option. The value text is the placeholder shown in the usage and also tells the
// parser whether to take the next argument. An apply that returns false may leave the error empty;
// parseLabOptions then supplies a general message.
struct OptionRow {
    const char* name;
    const char* value;  // nullptr: a flag
    const char* help;
    std::function<bool(LabOptions&, const std::string&, std::string&)> apply;
};

// The shared check for whole-number options. Its bounds have to fit an int because the result is
// narrowed to one, and out is written only on success.
bool count(const std::string& value, const char* option, long lo, long hi, int& out, std::string& error) {
    long n = 0;
    if (!toInt(value, lo, hi, n)) {
        error = std::string(option) + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                ", not \"" + value + "\"";
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

const std::vector<OptionRow>& optionTable() {
    static const std::vector<OptionRow> table = {
        {"--games", "N", "single games per skill and starting rank (default 100; 0: none)",
         [](LabOptions& o, const std::string& v, std::string& e) { return count(v, "--games", 0, 10000000, o.games, e); }},
        {"--skill", "LIST", "skill levels, comma-separated: novice, casual, regular, skilled, expert (default all)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             // Emptied first, so the list replaces the default and any earlier --skill instead of
             // adding to it.
             o.skills.clear();
             for (const std::string& s : split(v, ',')) {
                 if (!findSkill(s)) {
                     e = "--skill: there is no skill level \"" + s + "\" (novice, casual, regular, skilled, expert)";
                     return false;
                 }
                 // A repeated name is dropped, since buildPlan would otherwise plan the same games
                 // with the same seeds twice: "expert,novice,expert" gives expert, novice.
                 if (std::find(o.skills.begin(), o.skills.end(), s) == o.skills.end()) o.skills.push_back(s);
             }
             // An empty list is refused because buildPlan takes it to mean all levels.
             return !o.skills.empty();
         }},
        {"--rank", "LIST", "starting ranks of the single games, comma-separated 0..11 (default 0,3,6,9,11)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             o.ranks.clear();
             for (const std::string& s : split(v, ',')) {
                 int r = 0;
                 if (!count(s, "--rank", 0, 11, r, e)) return false;
                 o.ranks.push_back(r);
             }
             return true;
         }},
        {"--stock", "ITEM=N,...", "starting balances of the single games, e.g. coins=500,bomb=3 (default none)",
         [](LabOptions& o, const std::string& v, std::string& e) { return parseStock(v, o.stock, e); }},
        {"--use", "LIST", "power-ups the bot fires in single games and careers: shield,bomb,shakabula or none (default all)",
         [](LabOptions& o, const std::string& v, std::string& e) { return parseUses(v, o.uses, e); }},
        {"--effect-games", "N", "seeds per skill for the power-up effect games (default 40; 0: none)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             return count(v, "--effect-games", 0, 1000000, o.effectGames, e);
         }},
        {"--effect-stock", "ITEM=N,...", "balances each effect game starts with (default shield=2,bomb=4,shakabula=1)",
         [](LabOptions& o, const std::string& v, std::string& e) { return parseStock(v, o.effectStock, e); }},
        {"--careers", "N", "careers per skill, each from a fresh install (default 3; 0: none)",
         [](LabOptions& o, const std::string& v, std::string& e) { return count(v, "--careers", 0, 100000, o.careers, e); }},
        {"--career-rank", "R", "a career ends on reaching this rank, 1..11 (default 6)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             return count(v, "--career-rank", 1, 11, o.careerRank, e);
         }},
        {"--career-games", "N", "...or after this many games (default 600)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             return count(v, "--career-games", 1, 1000000, o.careerGames, e);
         }},
        {"--shop", "LIST", "store items a career buys after each game, in order, when the coins allow: "
                           "heart, heart_3, shield, bomb, shakabula, or none (default bomb,heart,shield)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             o.shop.clear();
             if (v == "none") return true;
             // Order and repeats are kept, as this is a buying list. "none" counts only on its
             // own: in "bomb,none" it is looked up as an item and refused.
             for (const std::string& s : split(v, ',')) {
                 if (std::find(std::begin(kStoreItems), std::end(kStoreItems), s) == std::end(kStoreItems)) {
                     e = "--shop: the store sells no \"" + s + "\" (heart, heart_3, shield, bomb, shakabula)";
                     return false;
                 }
                 o.shop.push_back(s);
             }
             return true;
         }},
        {"--max-minutes", "M", "a game still going after M simulated minutes is cut there (default 30)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             int m = 0;
             if (!count(v, "--max-minutes", 1, 10000, m, e)) return false;
             o.maxMinutes = m;
             return true;
         }},
        {"--seed", "S", "seed of the whole run: the same seed and options give the same rows (default 1)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             long n = 0;
             // Parsed as a long rather than through count, whose int result could not hold the
             // upper half of the unsigned range.
             if (!toInt(v, 0, 4294967295L, n)) {
                 e = "--seed wants a whole number from 0 to 4294967295, not \"" + v + "\"";
                 return false;
             }
             o.seed = static_cast<unsigned>(n);
             return true;
         }},
        {"--processes", "P", "worker processes (default: one per core)",
         [](LabOptions& o, const std::string& v, std::string& e) { return count(v, "--processes", 1, 1024, o.processes, e); }},
        {"--out", "DIR", "output folder: games.csv, summary.json, report/ (default lab-out)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             if (v.empty()) {
                 e = "--out wants a folder";
                 return false;
             }
             o.out = v;
             return true;
         }},
        {"--no-report", nullptr, "write the CSV and the JSON only",
         [](LabOptions& o, const std::string&, std::string&) { o.report = false; return true; }},
        {"--no-progress", nullptr, "no progress bar",
         [](LabOptions& o, const std::string&, std::string&) { o.progress = false; return true; }},
        {"--crash-job", "J", "testing: the first try of job J kills its worker (the lab reports it and plays J again)",
         [](LabOptions& o, const std::string& v, std::string& e) {
             int j = 0;
             if (!count(v, "--crash-job", 0, 100000000, j, e)) return false;
             o.crashJob = j;
             return true;
         }},
        {"-h", nullptr, "this text", [](LabOptions& o, const std::string&, std::string&) { o.help = true; return true; }},
        {"--help", nullptr, "this text", [](LabOptions& o, const std::string&, std::string&) { o.help = true; return true; }},
    };
    return table;
}

// Joins with a plus sign, as in "shield+bomb", so the text has no commas of its own and can stand
// in one CSV field. An empty list reads "none", the word the options use for it.
std::string joined(const std::vector<std::string>& items) {
    if (items.empty()) return "none";
    std::string text;
    for (const std::string& s : items) text += (text.empty() ? "" : "+") + s;
    return text;
}

}  // namespace

const std::vector<Skill>& skills() { return kSkills; }

// The pointer leads into kSkills itself, which lets buildPlan subtract the table's start to get
// the level's index. The match is exact, including case.
const Skill* findSkill(const std::string& name) {
    for (const Skill& s : kSkills)
        if (name == s.name) return &s;
    return nullptr;
}

std::string Uses::text() const {
    std::vector<std::string> names;
    if (shield) names.emplace_back("shield");
    if (bomb) names.emplace_back("bomb");
    if (shakabula) names.emplace_back("shakabula");
    return joined(names);
}

std::string Player::shopText() const { return joined(shop); }

// Works from left to right, so a later option overrides an earlier one. Options before a bad
// argument have already been applied when it returns false. The error should be empty on entry,
// since leftover text would keep the general message from being filled in.
bool parseLabOptions(const std::vector<std::string>& args, LabOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Handled outside the table, which keeps it out of the usage text.
        if (arg == "--worker") {  // the lab starts its workers so, with their data folders
            if (i + 1 >= args.size()) {
                error = "--worker wants a folder";
                return false;
            }
            options.worker = true;
            options.workerFolder = args[++i];
            continue;
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& r : optionTable())
            if (arg == r.name) row = &r;
        if (!row) {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
        std::string value;
        if (row->value) {
            if (i + 1 >= args.size()) {
                error = std::string(row->name) + " wants a value (" + row->value + ")";
                return false;
            }
            // The next argument is taken as it stands, even if it looks like an option: "--out
            // --seed" names a folder "--seed".
            value = args[++i];
        }
        if (!row->apply(options, value, error)) {
            if (error.empty()) error = std::string(row->name) + ": bad value \"" + value + "\"";
            return false;
        }
    }
    return true;
}

std::string labUsage(const std::string& program) {
    std::string text = "Usage: " + program + " [options]\n"
        "Plays many complete games of Zarketa Assault with bot players of named skill levels, spread\n"
        "over worker processes, and writes one CSV row per game, a summary (JSON) and a report (HTML\n"
        "with PNG plots drawn by gnuplot). Three plans, each switched off by a count of 0:\n"
        "  single games  per skill and starting rank, from the given stock;\n"
        "  effect games  the same seeds played with every power-up, without each one, and without any;\n"
        "  careers       from a fresh install, game after game (buying in the store between games)\n"
        "                until a rank or a number of games.\n"
        "The same options give byte-identical games.csv and summary.json, whatever --processes.\n\n"
        "Options:\n";
    for (const OptionRow& r : optionTable()) {
        std::string left = std::string("  ") + r.name + (r.value ? std::string(" ") + r.value : "");
        // The help starts in column 28. "  --effect-stock ITEM=N,..." has 27 characters and gets
        // one blank; a left part of 28 or more would push its help to the next line.
        if (left.size() < 28) left.resize(28, ' ');
        else left += "\n" + std::string(28, ' ');
        text += left + r.help + "\n";
    }
    text += "\nSkill levels (reaction after a fighter rises; he fires at 3.5 s):\n";
    char line[200];
    for (const Skill& s : kSkills) {
        std::snprintf(line, sizeof line, "  %-8s reacts in %.2f-%.2f s, %.2f s between taps, %2.0f %% of taps on target\n",
                      s.name, s.minDelay, s.maxDelay, s.tapGap, s.accuracy * 100);
        text += line;
    }
    return text;
}

// Turns the run's seed, a stream and a counter into one job's seed, using nothing else, so a job
// can be replayed from the same three numbers. Seed 1, stream 100 and index 3 start as 4294967296
// + 104857600 + 3 = 4399824899.
unsigned mixSeed(unsigned seed, unsigned stream, unsigned index) {
    std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32) ^ (static_cast<std::uint64_t>(stream) << 20) ^ index;
    // The mixing steps of SplitMix64, which spread neighbouring inputs over all 64 bits. The
    // addition comes first because the shifts and multiplications alone would leave zero at zero.
    // Changing any constant changes every game of every plan.
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<unsigned>(z ^ (z >> 32));
}

std::vector<Job> buildPlan(const LabOptions& options) {
    std::vector<std::string> names = options.skills;
    if (names.empty())
        for (const Skill& s : kSkills) names.emplace_back(s.name);
    std::vector<Job> jobs;
    auto add = [&](JobKind kind, const char* plan, unsigned seed, Player player, int maxGames, int targetRank) {
        Job job;
        // The id is the job's position in the list. With the default counts in the help text,
        // single games take 0 to 2499 (5 levels, 5 ranks, 100 games), effect games 2500 to 3499
        // and careers 3500 to 3514.
        job.id = static_cast<int>(jobs.size());
        job.kind = kind;
        job.plan = plan;
        job.seed = seed;
        job.player = std::move(player);
        job.maxGames = maxGames;
        job.targetRank = targetRank;
        jobs.push_back(std::move(job));
    };
    // Streams keep each plan's seeds apart: a skill's games do not change
    // when another skill or plan is added.
    for (const std::string& name : names) {
        const unsigned skill = static_cast<unsigned>(findSkill(name) - &kSkills[0]);
        // The stream is 100 + skill * 16 + rank, so each level has 16 places for its 12 ranks:
        // regular (index 2) at rank 6 uses 138. The highest, expert at rank 11, is 175, well below
        // the effect games' 400 to 404 and the careers' 700 to 704. A new plan needs a range of
        // its own.
        for (int r : options.ranks)
            for (int i = 0; i < options.games; ++i) {
                Player p;
                p.skill = name;
                p.rank = r;
                p.stock = options.stock;
                p.uses = options.uses;
                add(JobKind::Game, "games", mixSeed(options.seed, 100 + skill * 16 + static_cast<unsigned>(r),
                                                    static_cast<unsigned>(i)),
                    p, 1, -1);
            }
    }
    // All power-ups, then each one left out in turn, then none, so one power-up's effect shows as
    // the difference from the first variant.
    const Uses variants[] = {{true, true, true}, {false, true, true}, {true, false, true}, {true, true, false},
                             {false, false, false}};
    for (const std::string& name : names) {
        const unsigned skill = static_cast<unsigned>(findSkill(name) - &kSkills[0]);
        for (int i = 0; i < options.effectGames; ++i)
            for (const Uses& u : variants) {
                Player p;
                p.skill = name;
                p.stock = options.effectStock;
                p.uses = u;
                // The seed leaves the variant out on purpose of comparison: all five games of one
                // i share it and differ only in the power-ups allowed. Mixing the variant in would
                // add chance to the differences.
                add(JobKind::Game, "effect", mixSeed(options.seed, 400 + skill, static_cast<unsigned>(i)), p, 1, -1);
            }
    }
    for (const std::string& name : names) {
        const unsigned skill = static_cast<unsigned>(findSkill(name) - &kSkills[0]);
        for (int i = 0; i < options.careers; ++i) {
            // Rank and stock are not set here, so a career starts from Player's defaults, whatever
            // --rank and --stock say. Unlike the single games it may run for many games, up to
            // careerGames or until careerRank is reached.
            Player p;
            p.skill = name;
            p.uses = options.uses;
            p.shop = options.shop;
            add(JobKind::Career, "career", mixSeed(options.seed, 700 + skill, static_cast<unsigned>(i)), p,
                options.careerGames, options.careerRank);
        }
    }
    return jobs;
}

}  // namespace lab
