#pragma once
// Request counts by status and latency histograms per route, written in the
// Prometheus text format for the /metrics route. Recording is lock-free: every
// counter is an atomic in a fixed table.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zk::server {

class ServiceMetrics {
public:
    // The routes a request is counted under (by method and path pattern, so a
    // game id or a bad path never makes a new series).
    enum Route : int {
        kNewProfile,    // POST /apps/{gameId}/user
        kLogin,         // POST /apps/user/login
        kProfile,       // POST /apps/user
        kScoreUpload,   // POST /apps/score/{gameId}
        kLeaderboard,   // GET  /apps/score/{gameId}
        kHealth,        // GET  /health
        kMetrics,       // GET  /metrics
        kOther,         // anything else (404s, wrong methods)
        kRouteCount
    };
    static Route routeOf(const std::string& method, const std::string& path);
    static const char* routeMethod(Route route);
    static const char* routePattern(Route route);

    // Upper bounds of the latency buckets, in seconds (+Inf follows).
    static constexpr std::array<double, 14> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,    0.25,  0.5,    1.0,   2.5,  5.0,   10.0};

    void record(Route route, int status, double seconds);

    // Counts of one route (for tests and the summary of a run).
    std::uint64_t count(Route route) const;
    std::uint64_t count(Route route, int status) const;

    // The whole text: counters, histograms, then the gauges given as
    // (name, help, value).
    struct Gauge {
        std::string name;
        std::string help;
        double value = 0;
    };
    std::string render(const std::vector<Gauge>& gauges) const;

private:
    static constexpr int kMinStatus = 100;
    static constexpr int kStatusSlots = 500;  // 100..599; anything else counts as 599
    struct Series {
        std::array<std::atomic<std::uint64_t>, kStatusSlots> byStatus{};
        std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> buckets{};
        std::atomic<std::uint64_t> count{0};
        std::atomic<std::uint64_t> sumMicros{0};
    };
    std::array<Series, kRouteCount> _series{};
};

}  // namespace zk::server
