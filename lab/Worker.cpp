/*
 * Plays jobs of simulated games in one process and answers with lines of text. runWorker first
 * sets the answer stream apart from ordinary output, then starts the headless host and the game
 * application, builds the job list and reads job numbers until input ends, a request is malformed
 * or a stop signal is seen. For each number Lab::runJob calls reset once and play once per game,
 * so the games of a job carry on from one another's inventory and kills. play steps the director
 * frame by frame and fills a GameRow, which runJob completes with the shop's spending before
 * writing it. Balances, settings, missions and random numbers live in process-wide objects, so
 * jobs must run one at a time.
 */
#include "lab/Worker.h"

#include "lab/GameRow.h"

#include "Classes/GameApplication.h"
#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Intermediate.h"
#include "Classes/Missions.h"
#include "Classes/RankTable.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "Classes/ZarketaStoreAssets.h"
#include "bots/BotStreams.h"
#include "bots/GamePlayerBot.h"
#include "desktop/Host.h"
#include "desktop/Logging.h"
#include "engine/app/Director.h"
#include "engine/base/Random.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/storage/UserDefault.h"
#include "services/inventory/InventoryService.h"
#include "services/inventory/VirtualItems.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lab {

namespace {

// Games advance by this fixed step and not by the clock, so 3600 frames are one simulated minute
// however fast the machine runs them.
constexpr float kStep = 1.0f / 60;
// The order must match the wanted array in reset, which pairs amounts with these names by index.
const char* const kBalances[] = {"coins", "heart", "shield", "bomb", "shakabula"};

int balance(const char* item) {
    services::InventoryError error;
    return services::InventoryService::getInstance()->getItemBalance(item, &error);
}

bots::GamePlayerBot::Settings habitsOf(const Skill& skill, const Uses& uses) {
    bots::GamePlayerBot::Settings s;
    s.minDelay = skill.minDelay;
    s.maxDelay = skill.maxDelay;
    s.tapGap = skill.tapGap;
    s.accuracy = skill.accuracy;
    s.powerUpChance = skill.powerUpChance;
    s.shopChance = 0;  // the lab shops itself, between games
    s.useShield = uses.shield;
    s.useBomb = uses.bomb;
    s.useShakabula = uses.shakabula;
    return s;
}

}  // namespace

// Entries that do not come back as a purchasable item are left out, and if two share an id the
// later price stands. Without assets or goods the map is empty, and then a career buys nothing.
std::map<std::string, int> storePrices() {
    std::map<std::string, int> prices;
    ZarketaStoreAssets* assets = ZarketaStoreAssets::create();
    if (!assets) return prices;
    services::ItemArray* goods = assets->getGoods();
    for (std::size_t i = 0; goods && i < goods->count(); ++i)
        if (auto* item = goods->getObjectAtIndexAs<services::PurchasableVirtualItem>(i))
            prices[item->getItemId()] = item->getPrice();
    return prices;
}

namespace {

class Lab {
public:
    // The options are held by reference and must outlive the Lab. Prices are read once here and
    // serve all its jobs.
    explicit Lab(const LabOptions& options, FILE* out) : _options(options), _out(out), _prices(storePrices()) {}

    void runJob(const Job& job, int attempt);

private:
    struct Played {
        GameRow row;
        // Frames count from 1. For example (1, 2) and (900, 3) mean two fighters were allowed from
        // the first frame and three from frame 900 on.
        std::vector<std::pair<int, int>> steps;  // (frame, fighters allowed up) at each change
    };
    void reset(const Job& job);
    Played play(const Job& job, int number);
    void emit(const std::string& line) {
        std::fputs(line.c_str(), _out);
        std::fputc('\n', _out);
    }

    const LabOptions& _options;
    FILE* _out;
    std::map<std::string, int> _prices;
    // Made anew by reset and kept through the games of a job, so its shot and kill counters run on
    // and play has to work with differences.
    std::unique_ptr<bots::GamePlayerBot> _bot;
    double _now = 0;  // the job's simulated time, for the bot's plans
};

// Must run before play, which uses the bot made here. The settings are written before Missions is
// dropped, because its next instance loads from them, and the seed is set before the bot splits
// off its own random stream.
void Lab::reset(const Job& job) {
    Stock stock = job.player.stock;
    if (job.kind == JobKind::Career) {
        // A fresh install: the first play hands out the starter kit.
        stock = Stock{};
        stock.shield = stock.bomb = stock.shakabula = Intermediate::kStarterAmount;
    }
    auto* inventory = services::InventoryService::getInstance();
    const int wanted[] = {stock.coins, stock.heart, stock.shield, stock.bomb, stock.shakabula};
    for (std::size_t i = 0; i < std::size(kBalances); ++i) {
        services::InventoryError error;
        // What is held is taken away before the wanted amount is given, so the balance ends at
        // exactly that number: with 7 coins held and 100 wanted, 7 are taken and 100 given. Zero
        // amounts skip the call.
        const int have = inventory->getItemBalance(kBalances[i], &error);
        error.clear();
        if (have > 0) inventory->takeItem(kBalances[i], have, &error);
        error.clear();
        if (wanted[i] > 0) inventory->giveItem(kBalances[i], wanted[i], &error);
    }
    {
        engine::UserDefault::Batch batch;
        auto* settings = engine::UserDefault::getInstance();
        const RankInfo* rank = RankTable::find(job.player.rank);
        settings->setIntegerForKey(Missions::kRankKey, job.player.rank);
        // The player starts at the very bottom of the rank, with the fewest kills that earn it.
        // Rank 0 or a rank missing from the table starts with no kills.
        settings->setIntegerForKey(Missions::kKillsKey, job.player.rank > 0 && rank ? rank->minKills : 0);
        settings->setIntegerForKey(HUD::kHighscoreKey, 0);
        settings->setIntegerForKey(Intermediate::kIsNewKey, 1);
    }
    Missions::destroyInstance();  // reloads the kill count
    // Every stream of the run's random source (fighters, coin drops,
    // particles) starts again from the job's seed, and the bot's with it.
    engine::seedRandom(job.seed);
    // The job's skill name must be one that findSkill knows, since the habits are read straight
    // from the result.
    const Skill* skill = findSkill(job.player.skill);
    _bot = std::make_unique<bots::GamePlayerBot>(engine::randomSource().split(bots::kGamePlayerSalt),
                                                 habitsOf(*skill, job.player.uses));
}

// Plays one game from a new scene to its game over or the time limit. The row comes back without
// the coins spent and left, which runJob fills in after shopping; if no scene can be made, it
// holds just the facts known before the game.
Lab::Played Lab::play(const Job& job, int number) {
    Played played;
    GameRow& row = played.row;
    row.plan = job.plan;
    row.job = job.id;
    row.game = number;
    row.seed = job.seed;
    row.skill = job.player.skill;
    row.uses = job.player.uses.text();
    row.shop = job.player.shopText();
    row.rank = Missions::getInstance()->getRank();
    const int shieldBefore = balance("shield"), bombBefore = balance("bomb"), shakabulaBefore = balance("shakabula");

    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    engine::Scene* scene = ZarketaAssault::createScene();
    if (!scene) return played;
    director->replaceScene(scene);
    _bot->forgetGame();
    const int shotsBefore = _bot->shots(), killsBefore = _bot->kills();
    // At 60 frames a second a minute is 3600 frames, so a limit of 2.5 minutes gives 9000.
    const long maxFrames = static_cast<long>(_options.maxMinutes * 3600);
    // Differs from any real count, so the first live frame records the opening number as a step.
    int atOnce = -1;
    row.ended = 0;
    // The game's layers, looked up once its scene runs: they live as long as it does.
    ZarketaAssault* field = nullptr;
    GameOver* over = nullptr;
    // This counts passes, while row.frames counts those in which the scene was live. The two extra
    // passes leave room for the scene change, and the bound ends the loop even if the scene never
    // goes live.
    for (long frame = 0; frame < maxFrames + 2; ++frame) {
        const bool live = director->getRunningScene() == scene && !director->hasPendingSceneChange();
        if (live && !field) {
            field = Util::gameLayer();
            over = Util::gameOverLayer();
        }
        // The layer is chosen before the main loop runs, so the bot and the frame count below both
        // judge the pass by the state it began in.
        ZarketaAssault* layer = live ? field : nullptr;
        _bot->think(layer, view, _now);
        if (_bot->usedPowerUp()) _bot->takePowerUpUsed();
        director->mainLoop(kStep);
        _now += kStep;
        if (!live || !layer) continue;
        ++row.frames;
        if (layer->getTerroristsAtOnce() != atOnce) {
            atOnce = layer->getTerroristsAtOnce();
            played.steps.emplace_back(row.frames, atOnce);
        }
        // A game over on the very last allowed frame still counts as ended, because isShown is
        // asked again when the flag is set.
        if ((over && over->isShown()) || row.frames >= maxFrames) {
            row.ended = over && over->isShown() ? 1 : 0;
            break;
        }
    }
    if (HUD* hud = Util::hud()) {
        row.score = hud->getScore();
        row.coinsEarned = hud->getCoinsEarned();
    }
    // The extra lives a game brings are taken at its game over; one cut at
    // the time limit has used none.
    row.heartsUsed = row.ended ? number_of_lives : 0;
    // Stored balance before the game less the game's own count at its end: 5 shields before and 3
    // left make 2 used.
    row.shieldsUsed = shieldBefore - number_of_shield;
    row.bombsUsed = bombBefore - number_of_bomb;
    row.shakabulasUsed = shakabulaBefore - number_of_shakabula;
    row.rankAfter = Missions::getInstance()->getRank();
    row.shots = _bot->shots() - shotsBefore;
    row.kills = _bot->kills() - killsBefore;
    return played;
}

void Lab::runJob(const Job& job, int attempt) {
    reset(job);
    std::vector<std::pair<int, int>> longest;
    // Below any frame count, so the first game without a Shakabula is taken. If it is still -1
    // after the games, no curve is sent.
    int longestFrames = -1;
    for (int number = 1; number <= job.maxGames; ++number) {
        Played played = play(job, number);
        GameRow& row = played.row;
        // Between games a career buys what it shops for, each once, while the coins allow.
        for (const std::string& item : job.player.shop) {
            // The balance is read again for each item because an earlier purchase lowers it. With
            // 100 coins and prices of 80 and 50 the first is bought and the second skipped, while
            // a later item at 20 could still be had. Shopping follows the last game too, as the
            // target rank is tested further down.
            const auto price = _prices.find(item);
            if (price == _prices.end() || balance("coins") < price->second) continue;
            services::InventoryError error;
            services::InventoryService::getInstance()->buyItem(item, &error);
            if (!error) row.coinsSpent += price->second;
        }
        row.coinsAfter = balance("coins");
        emit("row " + toCsv(row));
        if (row.shakabulasUsed == 0 && row.frames > longestFrames) {
            longestFrames = row.frames;
            longest = played.steps;
        }
        // Only the first attempt dies, so the job gets through when played again. The flush sends
        // the rows so far, leaving the lab with a partial answer that has no done line.
        if (_options.crashJob && *_options.crashJob == job.id && attempt == 0) {
            std::fflush(_out);
            std::raise(SIGKILL);  // a worker that dies mid-job, for the lab's tests
        }
        // A negative target means none, and the job then plays all its games.
        if (job.targetRank >= 0 && row.rankAfter >= job.targetRank) break;
    }
    if (longestFrames >= 0) {
        // Job 3 with a longest game of 5400 frames gives, for example, "curve 3 5400 1:2 900:3".
        std::string curve = "curve " + std::to_string(job.id) + " " + std::to_string(longestFrames);
        for (const auto& [frame, n] : longest) curve += " " + std::to_string(frame) + ":" + std::to_string(n);
        emit(curve);
    }
    emit("done " + std::to_string(job.id));
    // Output to a pipe is buffered in blocks, so without this the done line could stay here while
    // the lab waits for it.
    std::fflush(_out);
}

}  // namespace

int runWorker(const LabOptions& options, const std::string& folder) {
    // The answers go to the lab on a stream of their own; whatever else is
    // printed goes to this worker's log.
    const int answers = ::dup(STDOUT_FILENO);
    FILE* out = answers >= 0 ? ::fdopen(answers, "w") : nullptr;
    if (!out) {
        std::fprintf(stderr, "zarketa-lab worker: cannot open its answer stream\n");
        return 1;
    }
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    desktop::Options host;
    host.headless = true;  // warnings and errors go to this worker's log (its stderr)
    host.dataDir = folder;
    // Offline: the profile client's calls fail at once and touch no service.
    host.offline = true;
    host.seed = options.seed;
    unsigned seed = 0;
    if (!desktop::startHost(host, seed)) return 1;
    // No log file: it would grow with every game of the run (a few lines a
    // kill), on tmpfs, that is in memory; the worker's stderr keeps the warnings.
    desktop::stopLogging();
    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(std::make_unique<engine::NullRenderer>());
    director->setFramesUnseen(true);
    int status = 0;
    {
        GameApplication app;
        std::string error;
        if (!app.applicationDidFinishLaunching() || !desktop::openFirstScreen("game", error)) {
            std::fprintf(stderr, "zarketa-lab worker: the game did not start %s\n", error.c_str());
            status = 1;
        } else {
            // Job numbers are positions in this list, so the plan built here must come out the
            // same as the one the lab hands numbers from.
            const std::vector<Job> jobs = buildPlan(options);
            Lab lab(options, out);
            std::fputs("ready\n", out);
            std::fflush(out);
            char line[256];
            // End of input is the normal way to finish and leaves the status at 0.
            while (std::fgets(line, sizeof line, stdin)) {
                int id = -1, attempt = 0;
                // Both numbers are required and the id is range-checked before it is used as an
                // index: "run 4 0" plays jobs[4] as a first attempt.
                if (std::sscanf(line, "run %d %d", &id, &attempt) != 2 || id < 0 ||
                    id >= static_cast<int>(jobs.size())) {
                    std::fprintf(stderr, "zarketa-lab worker: bad request \"%s\"\n", line);
                    status = 1;
                    break;
                }
                lab.runJob(jobs[static_cast<std::size_t>(id)], attempt);
                // Asked between jobs, so a job under way is finished and its done line sent before
                // the worker leaves.
                if (desktop::stopSignal()) break;
            }
        }
        // The Lab and its bot are already destroyed here, while the application object still
        // exists.
        desktop::shutdownHost();
    }
    std::fclose(out);
    return status;
}

}  // namespace lab
