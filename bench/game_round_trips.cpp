// Round trips through the main menu, as a player makes them all session:
// title -> loadout -> game -> the game's main-menu button -> a new title. The
// figures: the time of one trip (about four simulated seconds of frames on
// the null renderer) and the heap it leaves behind (bytes in use afterwards,
// less before, per trip, after a few trips of warm-up), with the scenes on
// the stack at the end.
#include "Classes/Intermediate.h"
#include "Classes/KovaniProfileManager.h"
#include "Classes/Missions.h"
#include "Classes/Title.h"
#include "Classes/ZarketaStoreAssets.h"
#include "engine/app/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/storage/UserDefault.h"
#include "engine/testing/TestDriver.h"
#include "services/bridge/NativeBridge.h"
#include "services/inventory/SqliteInventoryService.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

template <class Layer>
Layer* layerIn(engine::Scene* scene) {
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<Layer*>(child)) return layer;
    return nullptr;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

// One trip from the running title; false when a screen did not come up.
bool roundTrip(engine::TestDriver& driver) {
    Title* title = layerIn<Title>(driver.runningScene());
    if (!title) return false;
    title->GoToIntermediateScene(nullptr);
    driver.advance(1.5f);
    Intermediate* loadout = layerIn<Intermediate>(driver.runningScene());
    if (!loadout) return false;
    loadout->GoToZarketaAssault(nullptr);
    driver.advance(2.0f);
    Title::mainMenu();
    driver.advance(0.5f);
    return layerIn<Title>(driver.runningScene()) != nullptr;
}

void BM_RoundTripThroughTheMainMenu(benchmark::State& state) {
    engine::TestDriver::Options options;
    options.keepLog = false;
    auto driver = std::make_unique<engine::TestDriver>(options);
    if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist")) {
        state.SkipWithError("the generated assets are missing");
        return;
    }
    Missions::destroyInstance();
    services::InventoryService::setInstance(
        std::make_unique<services::SqliteInventoryService>(driver->writablePath() + "balances.db"));
    auto* inventory = services::InventoryService::getInstance();
    inventory->setCommonParams({{"customSecret", engine::Value(std::string(38, 'x'))}});
    inventory->initShared(ZarketaStoreAssets::create(), {});
    engine::UserDefault::getInstance()->setIntegerForKey("isNew", 1);  // past the first game's tutorial
    KovaniProfileManager::setKovaniInitialized(true);                  // no profile service here
    driver->director()->runWithScene(Title::createScene());
    driver->step(2);
    for (int i = 0; i < 3; ++i) roundTrip(*driver);  // warm-up: caches, the first game's bookings
    malloc_trim(0);
    const std::size_t before = heapInUse();
    bool ok = true;
    for (auto _ : state) ok = roundTrip(*driver) && ok;
    const std::size_t after = heapInUse();
    if (!ok) state.SkipWithError("a screen did not come up");
    state.counters["heap_left_per_trip"] =
        (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(state.iterations());
    state.counters["scenes_on_stack"] = static_cast<double>(driver->director()->getSceneStackSize());
    KovaniProfileManager::setKovaniInitialized(false);
    services::InventoryService::destroyInstance();
    Missions::destroyInstance();
    driver.reset();
    services::NativeBridge::destroyInstance();
}

}  // namespace

BENCHMARK(BM_RoundTripThroughTheMainMenu)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
