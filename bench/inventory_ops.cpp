// Cost of the inventory operations on the SQLite store: a balance read, a
// gift (one fully synced transaction) and a purchase (one transaction, two
// balances), with the game's catalogue.
#include "engine/base/Ref.h"
#include "services/inventory/SqliteInventoryService.h"
#include "services/inventory/StoreAssets.h"
#include "services/inventory/VirtualItems.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class BenchCatalogue : public services::StoreAssets {
public:
    BenchCatalogue() {
        using namespace services;
        for (ItemArray** list : {&_currencies, &_goods, &_packs, &_categories}) {
            *list = ItemArray::create();
            (*list)->retain();
        }
        _currencies->addObject(VirtualCurrency::create("Coins", "", "coins"));
        _goods->addObject(SingleUseVirtualGood::create("Bomb", "", "bomb", "coins", 250));
        _goods->addObject(SingleUseVirtualGood::create("Heart", "", "heart", "coins", 750));
        _goods->addObject(SingleUsePackVirtualGood::create("Heart", "", "heart_3", "heart", 3, "coins", 2000));
    }
    ~BenchCatalogue() override {
        for (services::ItemArray* list : {_currencies, _goods, _packs, _categories}) list->release();
    }
    int getVersion() override { return 0; }
    services::ItemArray* getCurrencies() override { return _currencies; }
    services::ItemArray* getGoods() override { return _goods; }
    services::ItemArray* getCurrencyPacks() override { return _packs; }
    services::ItemArray* getCategories() override { return _categories; }

private:
    services::ItemArray *_currencies, *_goods, *_packs, *_categories;
};

struct Store {
    Store() {
        char tmpl[] = "/tmp/zk-bench-inventory-XXXXXX";
        dir = ::mkdtemp(tmpl);
        svc = std::make_unique<services::SqliteInventoryService>(dir + "/balances.db");
        svc->setCommonParams({{"customSecret", engine::Value("bench-secret-0123456789-abcdefghijklmn")}});
        auto* catalogue = new BenchCatalogue();
        svc->initShared(catalogue, {});
        catalogue->release();
    }
    ~Store() {
        svc.reset();
        std::filesystem::remove_all(dir);
    }
    engine::AutoreleasePool pool;
    std::string dir;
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
