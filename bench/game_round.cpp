// A round's cost on the null renderer, with the HUD: one frame late in a
// game (fifteen fighters allowed up, kills by touch every 0.4 s raising
// "ARGH!" texts and flying coins), and ten minutes of simulated play with
// shots costing lives and a replay after each game over. The ten minutes run
// twice: with the player data in the system's temporary folder (usually a
// disk, where each game's booking waits for its sync) and in memory (tmpfs),
// which is the simulation alone; in memory also with frames no one sees, as
// the headless program and the lab run them (the action manager then skips
// the steps that only fade, move or wait). Those leave out the start-up (the dynamic
// loader, the stores, the launch) and the shut-down: BM_TenMinutesWholeProcess
// times `zarketa --headless --seconds 600` from start to exit, as a player's
// machine (or a batch of runs) pays for it.
#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Missions.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "Classes/ZarketaStoreAssets.h"
#include "engine/app/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/testing/TestDriver.h"
#include "services/bridge/NativeBridge.h"
#include "services/inventory/SqliteInventoryService.h"

#include "bots/FighterTapper.h"
#include "bots/GameEndWatch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <linux/magic.h>

namespace {

constexpr float kStep = engine::TestDriver::kFrameTime;

struct Round {
    std::unique_ptr<engine::TestDriver> driver;
    ~Round() {
        services::InventoryService::destroyInstance();
        Missions::destroyInstance();
        driver.reset();
        services::NativeBridge::destroyInstance();
    }
};

constexpr const char* kMemoryFolder = "/dev/shm";

bool memoryFolderIsThere() {
    struct statfs info {};
    return ::statfs(kMemoryFolder, &info) == 0 && info.f_type == TMPFS_MAGIC;
}

// The driver's data folder goes under TMPDIR: for a round in memory, that is
// the tmpfs folder while the driver is made.
std::unique_ptr<engine::TestDriver> makeDriver(const engine::TestDriver::Options& options, bool dataInMemory) {
    if (!dataInMemory) return std::make_unique<engine::TestDriver>(options);
    const char* was = std::getenv("TMPDIR");
    const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
    ::setenv("TMPDIR", kMemoryFolder, 1);
    auto driver = std::make_unique<engine::TestDriver>(options);
    if (saved)
        ::setenv("TMPDIR", saved->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    return driver;
}

// A game scene with the inventory opened on the driver's folder.
std::unique_ptr<Round> bootRound(unsigned seed, bool dataInMemory = false) {
    auto round = std::make_unique<Round>();
    engine::TestDriver::Options options;
    options.seed = seed;
    options.keepLog = false;  // the rounds read no log line
    round->driver = makeDriver(options, dataInMemory);
    if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist")) return nullptr;
    Missions::destroyInstance();
    services::InventoryService::setInstance(
        std::make_unique<services::SqliteInventoryService>(round->driver->writablePath() + "balances.db"));
    auto* inventory = services::InventoryService::getInstance();
    inventory->setCommonParams({{"customSecret", engine::Value(std::string(38, 'x'))}});
    inventory->initShared(ZarketaStoreAssets::create(), {});
    round->driver->director()->runWithScene(ZarketaAssault::createScene());
    round->driver->step(1);
    return round;
}

void BM_RoundFrameLateInGame(benchmark::State& state) {
    auto round = bootRound(7);
    if (!round) {
        state.SkipWithError("sprite2.plist not found: build the zk_assets target");
        return;
    }
    engine::TestDriver& driver = *round->driver;
    // Shots cost nothing here, so the game runs past its last difficulty step.
    for (Terrorist* t : Util::gameLayer()->getAllTerrorists()) {
        t->start(true);
        t->stopEarly();
    }
    engine::Director* director = driver.director();
    int frame = 0;
    for (; frame < 790 * 60; ++frame) {
        bots::tapFighter(driver, frame);
        director->mainLoop(kStep);
    }
    HUD* hud = Util::hud();
    const int scoreBefore = hud->getScore();
    for (auto _ : state) {
        bots::tapFighter(driver, frame++);
        director->mainLoop(kStep);
    }
    state.counters["fighters_up"] = static_cast<double>(Util::gameLayer()->getTerrorists(true).size());
    state.counters["hud_nodes"] = static_cast<double>(hud->getChildrenCount());
    state.counters["kills_in_run"] = hud->getScore() - scoreBefore;
    state.counters["coins"] = hud->getCoinsEarned();
}
BENCHMARK(BM_RoundFrameLateInGame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TenMinutesOfRounds(benchmark::State& state) {
    constexpr int kFrames = 10 * 60 * 60;
    const bool dataInMemory = state.range(0) != 0;
    const bool unseen = state.range(1) != 0;
    if (dataInMemory && !memoryFolderIsThere()) {
        state.SkipWithError("no tmpfs at /dev/shm for the player data");
        return;
    }
    int games = 0, kills = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto round = bootRound(11, dataInMemory);
        if (!round) {
            state.SkipWithError("sprite2.plist not found: build the zk_assets target");
            return;
        }
        state.ResumeTiming();
        engine::TestDriver& driver = *round->driver;
        engine::Director* director = driver.director();
        // As the headless program runs: no frame will be drawn.
        director->setFramesUnseen(unseen);
        games = 0;
        kills = 0;
        bots::GameEndWatch ends;  // each game's end counted once
        for (int frame = 0; frame < kFrames; ++frame) {
            GameOver* over = Util::gameOverLayer();
            const bool shown = over && over->isShown();
            if (ends.ended(driver.runningScene(), shown)) {
                ++games;
                kills += Util::hud()->getScore();
                over->replay();
            } else if (!shown) {
                bots::tapFighter(driver, frame);
            }
            director->mainLoop(kStep);
        }
        state.PauseTiming();
        round.reset();
        state.ResumeTiming();
    }
    state.counters["games_over"] = games;
    state.counters["kills"] = kills;
    // Simulated seconds per second of wall time.
    state.counters["sim_per_wall"] =
        benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenMinutesOfRounds)
    ->ArgNames({"data_in_memory", "frames_unseen"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

#ifdef ZK_ZARKETA
// The whole program: started, ten simulated minutes of its own bot's games,
// exited, each run in a fresh data folder (on disk, or on tmpfs).
void BM_TenMinutesWholeProcess(benchmark::State& state) {
    const bool dataInMemory = state.range(0) != 0;
    if (dataInMemory && !memoryFolderIsThere()) {
        state.SkipWithError("no tmpfs at /dev/shm for the player data");
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = dataInMemory ? kMemoryFolder : tmp && *tmp ? tmp : "/tmp";
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = base + "/zk-bench-whole-" + std::to_string(::getpid()) + "-" + std::to_string(run++);
        std::vector<std::string> args = {ZK_ZARKETA, "--headless", "--seconds", "600", "--seed", "11", "--quiet",
                                         "--data-dir", folder};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        state.ResumeTiming();
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        int status = 0;
        if (spawned == 0) ::waitpid(pid, &status, 0);
        state.PauseTiming();
        posix_spawn_file_actions_destroy(&actions);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the zarketa program did not run to its end");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["sim_per_wall"] =
        benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenMinutesWholeProcess)
    ->ArgName("data_in_memory")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
#endif

}  // namespace

BENCHMARK_MAIN();
