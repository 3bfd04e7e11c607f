/*
 * Sorts requests into a fixed set of routes, counts them and prints the counts as Prometheus text.
 * routeOf gives the route that record takes as its row in _series, and render walks the same rows
 * to print them. The counters are separate relaxed atomics, so a render running beside a record
 * can see a request in one counter and not yet in another.
 */
#include "server/service/ServiceMetrics.h"

#include <cmath>
#include <cstdio>

namespace zk::server {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Exactly one path segment after prefix (nothing, or a '/', makes it another path).
bool oneSegmentAfter(const std::string& path, const char* prefix, const char* suffix) {
    if (!startsWith(path, prefix)) return false;
    std::string rest = path.substr(std::char_traits<char>::length(prefix));
    std::string tail = suffix;
    // The suffix must leave something before it: "/apps//user" leaves "/user", no longer than the
    // suffix, and is refused, while "/apps/g1/user" leaves the segment "g1". The size test also
    // keeps the subtraction from wrapping.
    if (rest.size() <= tail.size() || rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0) return false;
    std::string segment = rest.substr(0, rest.size() - tail.size());
    return !segment.empty() && segment.find('/') == std::string::npos;
}

// Nine significant digits without trailing zeros: 0.0005 stays "0.0005", 10.0 becomes "10" and
// 1234567890 becomes "1.23456789e+09".
std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

}  // namespace

ServiceMetrics::Route ServiceMetrics::routeOf(const std::string& method, const std::string& path) {
    if (method == "GET") {
        if (path == "/health") return kHealth;
        if (path == "/metrics") return kMetrics;
        if (oneSegmentAfter(path, "/apps/score/", "")) return kLeaderboard;
        return kOther;
    }
    if (method == "POST") {
        if (path == "/apps/user/login") return kLogin;
        if (path == "/apps/user") return kProfile;
        // Must come before the next test: "/apps/score/user" fits both patterns and counts here,
        // as an upload for the game "user".
        if (oneSegmentAfter(path, "/apps/score/", "")) return kScoreUpload;
        if (oneSegmentAfter(path, "/apps/", "/user")) return kNewProfile;
    }
    return kOther;
}

const char* ServiceMetrics::routeMethod(Route route) {
    switch (route) {
        case kLeaderboard:
        case kHealth:
        case kMetrics:
            return "GET";
        case kOther:
            return "any";
        default:
            return "POST";
    }
}

const char* ServiceMetrics::routePattern(Route route) {
    switch (route) {
        case kNewProfile: return "/apps/{gameId}/user";
        case kLogin: return "/apps/user/login";
        case kProfile: return "/apps/user";
        case kScoreUpload: return "/apps/score/{gameId}";
        case kLeaderboard: return "/apps/score/{gameId}";
        case kHealth: return "/health";
        case kMetrics: return "/metrics";
        default: return "other";
    }
}

void ServiceMetrics::record(Route route, int status, double seconds) {
    // An index outside the table would write past _series, so such a route is counted as kOther.
    if (route < 0 || route >= kRouteCount) route = kOther;
    Series& s = _series[route];
    int slot = status - kMinStatus;
    // Status 200 lands in slot 100; 99 and 600 both land in slot 499, the one for 599.
    if (slot < 0 || slot >= kStatusSlots) slot = kStatusSlots - 1;
    s.byStatus[static_cast<std::size_t>(slot)].fetch_add(1, std::memory_order_relaxed);
    // Finds the first bound not below the time: 0.003 s goes to index 3 (0.005), and a time equal
    // to a bound stays in that bound's bucket, as "le" demands. Above 10 s the index is 14, the
    // +Inf bucket.
    std::size_t bucket = 0;
    while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
    s.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    s.count.fetch_add(1, std::memory_order_relaxed);
    // Whole microseconds let the sum be an integer atomic. A negative time adds 0, since converted
    // to unsigned it would wreck the sum.
    const std::uint64_t micros = seconds > 0 ? static_cast<std::uint64_t>(std::llround(seconds * 1e6)) : 0;
    s.sumMicros.fetch_add(micros, std::memory_order_relaxed);
}

// The route indexes the table directly, so it must be below kRouteCount.
std::uint64_t ServiceMetrics::count(Route route) const { return _series[route].count.load(); }

std::uint64_t ServiceMetrics::count(Route route, int status) const {
    int slot = status - kMinStatus;
    // Asking for a status outside the range gives 0, even though record counted it under 599.
    if (slot < 0 || slot >= kStatusSlots) return 0;
    return _series[route].byStatus[static_cast<std::size_t>(slot)].load();
}

std::string ServiceMetrics::render(const std::vector<Gauge>& gauges) const {
    std::string out;
    auto labels = [](int route) {
        auto r = static_cast<Route>(route);
        return std::string("route=\"") + routePattern(r) + "\",method=\"" + routeMethod(r) + "\"";
    };
    out += "# HELP zarketa_requests_total Requests answered, by route and status.\n";
    out += "# TYPE zarketa_requests_total counter\n";
    for (int r = 0; r < kRouteCount; ++r) {
        for (int slot = 0; slot < kStatusSlots; ++slot) {
            std::uint64_t n = _series[static_cast<std::size_t>(r)].byStatus[static_cast<std::size_t>(slot)].load();
            // Unused statuses are left out; otherwise 8 routes times 500 slots would print 4000
            // lines.
            if (n == 0) continue;
            out += "zarketa_requests_total{" + labels(r) + ",status=\"" + std::to_string(slot + kMinStatus) + "\"} " +
                   std::to_string(n) + "\n";
        }
    }
    out += "# HELP zarketa_request_duration_seconds Time from a request's first byte to its reply written.\n";
    out += "# TYPE zarketa_request_duration_seconds histogram\n";
    for (int r = 0; r < kRouteCount; ++r) {
        const Series& s = _series[static_cast<std::size_t>(r)];
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
            // Buckets are stored apart but the format wants running totals: stored 2, 0, 1 prints
            // as 2, 2, 3.
            cumulative += s.buckets[b].load();
            std::string le = b < kBuckets.size() ? number(kBuckets[b]) : "+Inf";
            out += "zarketa_request_duration_seconds_bucket{" + labels(r) + ",le=\"" + le + "\"} " +
                   std::to_string(cumulative) + "\n";
        }
        out += "zarketa_request_duration_seconds_sum{" + labels(r) + "} " +
               number(static_cast<double>(s.sumMicros.load()) / 1e6) + "\n";
        // Printed from the buckets just added up rather than from s.count, so it equals the +Inf
        // line even while requests are being recorded.
        out += "zarketa_request_duration_seconds_count{" + labels(r) + "} " + std::to_string(cumulative) + "\n";
    }
    for (const Gauge& g : gauges) {
        out += "# HELP " + g.name + " " + g.help + "\n";
        out += "# TYPE " + g.name + " gauge\n";
        out += g.name + " " + number(g.value) + "\n";
    }
    return out;
}

}  // namespace zk::server
