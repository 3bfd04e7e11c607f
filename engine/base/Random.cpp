#include "engine/base/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {
// The salt of the particles' stream: apart from the game's, which starts from the seed itself.
constexpr std::uint32_t kParticlesSalt = 0x2545f491u;
}  // namespace

std::uint32_t RandomStream::belowRange(std::uint64_t range) {
    if (range > 0xffffffffull) return next();  // all 2^32 values
    const auto r = static_cast<std::uint32_t>(range);
    // Lemire's method: the high half of draw * range, redrawn while the low
    // half falls in the 2^32 mod range values that would favour some results.
    std::uint64_t product = static_cast<std::uint64_t>(next()) * r;
    auto low = static_cast<std::uint32_t>(product);
    if (low < r) {
        const std::uint32_t threshold = (0u - r) % r;
        while (low < threshold) {
            product = static_cast<std::uint64_t>(next()) * r;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

int RandomStream::uniformInt(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    const std::uint64_t range =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - static_cast<std::int64_t>(lo)) + 1;
    return static_cast<int>(static_cast<std::int64_t>(lo) + belowRange(range));
}

std::size_t RandomStream::below(std::size_t n) {
    if (n == 0) return 0;
    return belowRange(static_cast<std::uint64_t>(n));
}

double RandomStream::canonical() {
    const double low = static_cast<double>(next());
    const double high = static_cast<double>(next());
    // Both halves summed in double (rounded to 53 bits), then scaled by 2^-64.
    double unit = (low + high * 4294967296.0) / 18446744073709551616.0;
    if (unit >= 1.0) unit = std::nextafter(1.0, 0.0);
    return unit;
}

std::size_t RandomStream::pick(const std::vector<double>& weights) {
    if (weights.size() < 2) return 0;
    double sum = 0.0;
    for (double w : weights) sum += w;
    std::vector<double> running;
    running.reserve(weights.size());
    double total = 0.0;
    for (double w : weights) {
        total += w / sum;
        running.push_back(total);
    }
    running.back() = 1.0;
    const double p = canonical();
    return static_cast<std::size_t>(std::lower_bound(running.begin(), running.end(), p) - running.begin());
}

void RandomSource::seed(std::uint32_t seed) {
    _seed = seed;
    _game.seed(seed);
    _coins.seed(seed);
    _particles.seed(seed ^ kParticlesSalt);
}

RandomSource& randomSource() {
    static RandomSource source;
    return source;
}

int random(int lo, int hi) { return randomSource().game().uniformInt(lo, hi); }

float random01() {
    // 24 random bits give every float step in [0, 1) and never reach 1.
    return static_cast<float>(randomSource().game().next() >> 8) * (1.0f / 16777216.0f);
}

void seedRandom(unsigned seed) { randomSource().seed(seed); }

}  // namespace engine
