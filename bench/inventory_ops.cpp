// Cost of the inventory operations on the SQLite store: a balance read, a
// gift (one fully synced transaction) and a purchase (one transaction, two
// balances), with the game's catalogue.
#include "Classes/ZarketaStoreAssets.h"
#include "engine/base/Ref.h"
#include "engine/testing/TempDir.h"
#include "services/inventory/SqliteInventoryService.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Store {
    Store() {
        svc = std::make_unique<services::SqliteInventoryService>(dir.file("balances.db"));
        svc->setCommonParams({{"customSecret", engine::Value("bench-secret-0123456789-abcdefghijklmn")}});
        svc->initShared(ZarketaStoreAssets::create(), {});
    }
    engine::AutoreleasePool pool;
    engine::TempDir dir{"zk-bench-inventory"};
    std::unique_ptr<services::SqliteInventoryService> svc;
};

void BM_GetItemBalance(benchmark::State& state) {
    Store store;
    store.svc->giveItem("coins", 1000, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(store.svc->getItemBalance("coins", nullptr));
}
BENCHMARK(BM_GetItemBalance);

void BM_GiveItem(benchmark::State& state) {
    Store store;
    for (auto _ : state) store.svc->giveItem("coins", 1, nullptr);
}
BENCHMARK(BM_GiveItem);

void BM_BuyItem(benchmark::State& state) {
    Store store;
    store.svc->giveItem("coins", 2000000000, nullptr);
    services::InventoryError error;
    for (auto _ : state) store.svc->buyItem("heart_3", &error);
    if (error) state.SkipWithError(error.getMessage().c_str());
}
BENCHMARK(BM_BuyItem);

}  // namespace

BENCHMARK_MAIN();
