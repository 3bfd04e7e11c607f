#pragma once
// The one seeded random generator that game code draws from.
#include <random>

namespace engine {

// A uniformly drawn integer in [lo, hi], both ends included.
int random(int lo, int hi);
// A uniformly drawn float in [0, 1).
float random01();
// Restarts the generator from a seed, so a run can be replayed.
void seedRandom(unsigned seed);
// The generator itself (a std::mt19937), for distributions of your own.
std::mt19937& randomEngine();

}  // namespace engine
