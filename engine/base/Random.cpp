#include "engine/base/Random.h"

#include <utility>

namespace engine {

std::mt19937& randomEngine() {
    static std::mt19937 generator(5489u);
    return generator;
}

int random(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    std::uniform_int_distribution<int> dist(lo, hi);
    return dist(randomEngine());
}

float random01() {
    // 24 random bits give every float step in [0, 1) and never reach 1.
    return static_cast<float>(randomEngine()() >> 8) * (1.0f / 16777216.0f);
}

void seedRandom(unsigned seed) { randomEngine().seed(seed); }

}  // namespace engine
