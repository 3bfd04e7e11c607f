// Rank and page latency of each kind of service store, filled with P players
// by bulk insert (10^4 and 10^5; 10^6 as well with ZK_BENCH_MILLION=1).
//
//   Rank       the rank of a player drawn at random (a leaderboard request's count)
//   RankLast   the rank of the last player (the longest count from the top)
//   PageHalf   the page of 8 at offset P/2 (the longest walk from either end)
//   PageTop    a page of 8 among the first ten pages (what players page through)
//   Clients50  50 threads each doing what one leaderboard request asks of the
//              store (its session, the player's rank, a page at an offset drawn
//              over the whole board): p50, p99 and requests per second
//   BulkLoad   players stored per second by the bulk insert
//
// Every store is loaded once per size and shared by the benchmarks of that size.
#include "engine/testing/TempDir.h"
#include "server/service/ServiceStore.h"
#include "server/service/SqliteServiceStore.h"
#include "server/testing/LocalPostgres.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using zk::server::ServiceStore;

const std::string kGame = "0123456789abcdef01234567";

// Where a fresh store of a kind lives.
struct Kind {
    std::string name;
    std::function<std::string(engine::TempDir&)> fresh;
};

std::unique_ptr<zk::server::testing::LocalPostgres> g_postgres;

zk::server::testing::LocalPostgres& postgres() {
    if (!g_postgres) {
        // Commits flushed to disk before they are acknowledged, as the SQLite
        // store's are (full sync).
        zk::server::testing::LocalPostgres::Options options;
        options.durable = true;
        g_postgres = std::make_unique<zk::server::testing::LocalPostgres>(options);
        std::string error;
        if (!g_postgres->start(&error)) throw std::runtime_error("PostgreSQL: " + error);
    }
    return *g_postgres;
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"sqlite", [](engine::TempDir& dir) { return dir.file("service.db"); }},
        {"postgresql",
         [](engine::TempDir&) {
             std::string error, url = postgres().freshDatabase(&error);
             if (url.empty()) throw std::runtime_error("PostgreSQL: " + error);
             return url;
         }},
    };
    return all;
}

// Players with scores as a game's board has them: most low, a long tail up,
// in steps of ten so that many share a score.
std::vector<ServiceStore::BulkPlayer> makePlayers(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::exponential_distribution<double> score(1.0 / 3000.0);
    std::vector<ServiceStore::BulkPlayer> players(count);
    char id[32];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(id, sizeof id, "%08llx%016llx", static_cast<unsigned long long>(i),
                      static_cast<unsigned long long>(random()));
        players[i].id = id;
        players[i].userName = "Player " + std::to_string(i);
        players[i].score = std::min<std::int64_t>(static_cast<std::int64_t>(score(random)) / 10 * 10, 2147483647);
    }
    return players;
}

struct Loaded {
    engine::TempDir dir{"zk-bench-store"};
    std::unique_ptr<ServiceStore> store;
    std::vector<std::string> ids;
    std::vector<std::string> sessions;
};

std::map<std::pair<std::string, std::size_t>, std::unique_ptr<Loaded>> g_loaded;

Loaded& loaded(const Kind& kind, std::size_t players) {
    const std::pair<std::string, std::size_t> key{kind.name, players};
    if (auto it = g_loaded.find(key); it != g_loaded.end()) return *it->second;
    // One loaded store at a time keeps the memory and the disk in bounds.
    g_loaded.clear();
    auto l = std::make_unique<Loaded>();
    std::string error;
    l->store = zk::server::openServiceStore(kind.fresh(l->dir), &error);
    if (!l->store) throw std::runtime_error(kind.name + ": " + error);
    auto list = makePlayers(players, 2027);
    const auto began = std::chrono::steady_clock::now();
    if (!l->store->bulkLoad(kGame, list, &error)) throw std::runtime_error(kind.name + ": " + error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::fprintf(stderr, "service_store: %s loaded with %zu players in %.1f s\n", kind.name.c_str(), players, seconds);
    for (auto& p : list) l->ids.push_back(std::move(p.id));
    // A few hundred live sessions, as a request reads its own.
    const std::int64_t expires = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
    for (int i = 0; i < 500; ++i) {
        l->sessions.push_back("session" + std::to_string(i));
        if (!l->store->openSession(l->sessions.back(), l->ids[static_cast<std::size_t>(i) * 7 % l->ids.size()],
                                   expires, 100000, &error))
            throw std::runtime_error(kind.name + ": " + error);
    }
    return *g_loaded.emplace(key, std::move(l)).first->second;
}

void fail(benchmark::State& state, const std::string& error) { state.SkipWithError(error.c_str()); }

void BM_Rank(benchmark::State& state, const Kind* kind) {
    Loaded& l = loaded(*kind, static_cast<std::size_t>(state.range(0)));
    std::mt19937 random(1);
    std::string error;
    for (auto _ : state) {
        std::int64_t rank = 0;
        if (!l.store->rankOf(kGame, l.ids[random() % l.ids.size()], &rank, &error) || rank <= 0)
            return fail(state, error);
        benchmark::DoNotOptimize(rank);
    }
}

void BM_RankLast(benchmark::State& state, const Kind* kind) {
    Loaded& l = loaded(*kind, static_cast<std::size_t>(state.range(0)));
    std::string error;
    std::vector<ServiceStore::Row> rows;
    if (!l.store->leaderboard(kGame, state.range(0) - 1, 1, &rows, &error) || rows.size() != 1)
        return fail(state, "no last row: " + error);
    for (auto _ : state) {
        std::int64_t rank = 0;
        if (!l.store->rankOf(kGame, rows[0].userId, &rank, &error) || rank != state.range(0))
            return fail(state, "wrong rank of the last player: " + error);
        benchmark::DoNotOptimize(rank);
    }
}

void BM_PageHalf(benchmark::State& state, const Kind* kind) {
    Loaded& l = loaded(*kind, static_cast<std::size_t>(state.range(0)));
    std::string error;
    for (auto _ : state) {
        std::vector<ServiceStore::Row> rows;
        if (!l.store->leaderboard(kGame, state.range(0) / 2, 8, &rows, &error) || rows.size() != 8)
            return fail(state, error);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_PageTop(benchmark::State& state, const Kind* kind) {
    Loaded& l = loaded(*kind, static_cast<std::size_t>(state.range(0)));
    std::mt19937 random(2);
    std::string error;
    for (auto _ : state) {
        std::vector<ServiceStore::Row> rows;
        if (!l.store->leaderboard(kGame, (random() % 10) * 8, 8, &rows, &error) || rows.size() != 8)
            return fail(state, error);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_Clients50(benchmark::State& state, const Kind* kind) {
    Loaded& l = loaded(*kind, static_cast<std::size_t>(state.range(0)));
    constexpr int kClients = 50, kEach = 200;
    std::vector<double> latencies;
    double seconds = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> per(kClients);
        std::atomic<int> failures{0};
        const auto began = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < kClients; ++t)
            threads.emplace_back([&, t] {
                std::mt19937 random(static_cast<unsigned>(t) + 10);
                std::string error, who;
                for (int i = 0; i < kEach; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    std::int64_t rank = 0;
                    std::vector<ServiceStore::Row> rows;
                    const std::int64_t offset = static_cast<std::int64_t>(random() % l.ids.size());
                    if (!l.store->findSession(l.sessions[random() % l.sessions.size()], &who, &error) ||
                        !l.store->rankOf(kGame, who, &rank, &error) ||
                        !l.store->leaderboard(kGame, offset, 8, &rows, &error) || rank <= 0)
                        ++failures;
                    per[static_cast<std::size_t>(t)].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
            });
        for (auto& th : threads) th.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (failures) return fail(state, std::to_string(failures.load()) + " requests failed");
        for (auto& v : per) latencies.insert(latencies.end(), v.begin(), v.end());
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies.back();
    state.counters["req_per_s"] = static_cast<double>(latencies.size()) / seconds;
}

void BM_BulkLoad(benchmark::State& state, const Kind* kind) {
    const auto players = makePlayers(static_cast<std::size_t>(state.range(0)), 5);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<engine::TempDir>("zk-bench-store");
        std::string error;
        auto store = zk::server::openServiceStore(kind->fresh(*dir), &error);
        if (!store) return fail(state, error);
        state.ResumeTiming();
        if (!store->bulkLoad(kGame, players, &error)) return fail(state, error);
        state.PauseTiming();
        store.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["players_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}

void registerAll() {
    std::vector<std::int64_t> sizes = {10000, 100000};
    if (const char* m = std::getenv("ZK_BENCH_MILLION"); m && std::string(m) == "1") sizes.push_back(1000000);
    // By store and size, so that each store is loaded once per size.
    for (const Kind& kind : kinds()) {
        const Kind* k = &kind;
        for (std::int64_t n : sizes) {
            auto each = [&](const char* name, void (*fn)(benchmark::State&, const Kind*)) {
                auto* b = benchmark::RegisterBenchmark((std::string(name) + "/" + kind.name).c_str(), fn, k);
                b->Arg(n)->Unit(benchmark::kMicrosecond)->UseRealTime();
                return b;
            };
            each("Rank", BM_Rank);
            each("RankLast", BM_RankLast);
            each("PageHalf", BM_PageHalf);
            each("PageTop", BM_PageTop);
            each("Clients50", BM_Clients50)->Iterations(1)->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("BulkLoad/" + kind.name).c_str(), BM_BulkLoad, k)
            ->Arg(10000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
    zk::server::SqliteServiceStore::configureProcess();  // as zarketa-service does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "service_store: %s\n", e.what());
        g_loaded.clear();
        g_postgres.reset();
        return 1;
    }
    benchmark::Shutdown();
    g_loaded.clear();  // closes the stores before their server stops
    g_postgres.reset();
    return 0;
}
