#pragma once
// The one random source of a run. The host seeds it with the run's seed
// (--seed) and every draw comes from one of its named streams, each started
// from that seed, so that one part's draws never shift another's:
//
//   game       which fighter rises next (engine::random, random01)
//   coins      the coin drop's draw per kill: the sequence POSIX lrand48()
//              gives after srand48(seed), kept by this object, not by libc
//   particles  each particle system made gets a generator of its own,
//              seeded from this stream in the order the systems are made
//   split()    a stream of its own for a part outside the engine (each bot),
//              named by a salt the part keeps in one place
//
// Ranges come from the engine's own fixed rules (RandomStream), never from
// <random>'s distributions, whose results differ between standard
// libraries: a seed, and so a recording, plays the same with any toolchain.
//
//   engine::randomSource().seed(seed);              // the host, at start
//   int row = engine::random(0, 2);                 // game code
//   long r = engine::randomSource().coins().next(); // the coin drop
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace engine {

// 32 random bits at a time from MT19937 (whose sequence the C++ standard
// fixes), mapped to ranges by rules of our own.
class RandomStream {
public:
    explicit RandomStream(std::uint32_t seed = 5489u) : _bits(seed) {}
    void seed(std::uint32_t seed) { _bits.seed(seed); }

    // The next 32 bits.
    std::uint32_t next() { return static_cast<std::uint32_t>(_bits()); }
    // Uniform in [lo, hi], both ends included (lo > hi is taken as [hi, lo]).
    // Multiply-and-reject: one draw, rarely more, and no bias.
    int uniformInt(int lo, int hi);
    // Uniform in [0, n) (0 when n is 0).
    std::size_t below(std::size_t n);
    // Uniform in [0, 1) with 53 bits: two draws, the first the low half.
    double canonical();
    // Uniform in [lo, hi): canonical() scaled.
    double uniform(double lo, double hi) { return canonical() * (hi - lo) + lo; }
    // True with probability p (always one canonical() draw, whatever p is).
    bool chance(double p) { return canonical() < p; }
    // An index picked with probability weight / sum of weights: one
    // canonical() draw against the running sums (the last sum counts as
    // exactly 1). With fewer than two weights: 0, drawing nothing.
    std::size_t pick(const std::vector<double>& weights);

private:
    // Uniform in [0, range) for 1 <= range <= 2^32.
    std::uint32_t belowRange(std::uint64_t range);
    std::mt19937 _bits;
};

// The 48-bit linear congruential sequence of POSIX drand48/lrand48,
// X' = (0x5DEECE66D * X + 11) mod 2^48, seeded as srand48 seeds it.
class Rand48Stream {
public:
    // Unseeded, it starts where POSIX says lrand48 starts without srand48.
    Rand48Stream() = default;
    explicit Rand48Stream(std::uint32_t seed) { this->seed(seed); }
    // srand48(seed): the seed's 32 bits above 0x330E.
    void seed(std::uint32_t seed) { _x = (static_cast<std::uint64_t>(seed) << 16) | 0x330Eu; }
    // lrand48(): the top 31 bits of the next state, in [0, 2^31).
    long next() {
        _x = (0x5DEECE66Dull * _x + 0xBu) & ((std::uint64_t{1} << 48) - 1);
        return static_cast<long>(_x >> 17);
    }

private:
    std::uint64_t _x = 0x1234ABCD330Eull;
};

// A particle system's generator: the minimal standard LCG (std::minstd_rand,
// fixed by the standard) with a fast draw in [-1, 1] for the emitter's
// variances.
class ParticleStream {
public:
    explicit ParticleStream(std::uint32_t seed = 1) : _bits(seed) {}
    void seed(std::uint32_t seed) { _bits.seed(seed); }
    // Uniform in [-1, 1): one draw over 2^31 steps.
    float signedUnit() {
        float unit = static_cast<float>(_bits() - 1) / 2147483648.0f;
        if (unit >= 1.0f) unit = 0.99999994f;  // the float just below 1
        return unit * 2.0f - 1.0f;
    }

private:
    std::minstd_rand _bits;
};

// The run's source: one object, every stream started from its seed.
class RandomSource {
public:
    // Restarts every stream from `seed`; the next particle system is again
    // the first.
    void seed(std::uint32_t seed);
    std::uint32_t seedValue() const { return _seed; }

    RandomStream& game() { return _game; }
    Rand48Stream& coins() { return _coins; }
    // The generator for the next particle system made.
    ParticleStream nextParticleStream() { return ParticleStream(_particles.next()); }
    // A stream of its own, started from the seed mixed with `salt`; the same
    // salt gives the same stream for the same seed.
    RandomStream split(std::uint32_t salt) const { return RandomStream(_seed ^ salt); }

private:
    std::uint32_t _seed = 5489u;
    RandomStream _game{5489u};
    Rand48Stream _coins{5489u};
    RandomStream _particles{5489u ^ 0x2545f491u};
};

// The process's random source.
RandomSource& randomSource();

// The game stream's draws, for game code.
// Uniform in [lo, hi], both ends included.
int random(int lo, int hi);
// Uniform in [0, 1): 24 bits of one draw.
float random01();
// randomSource().seed(seed).
void seedRandom(unsigned seed);

}  // namespace engine
