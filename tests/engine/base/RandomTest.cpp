// The run's random source: its draws are pinned, so a seed (and a recording)
// plays the same whatever compiler and standard library built the program;
// the coin drop's stream is the POSIX lrand48 sequence; the streams are
// apart from each other and all restart from the seed.
#include "engine/base/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using engine::ParticleStream;
using engine::Rand48Stream;
using engine::RandomSource;
using engine::RandomStream;

TEST(RandomStreamTest, DrawsArePinned) {
    RandomStream rows(11);
    std::vector<int> got;
    for (int i = 0; i < 6; ++i) got.push_back(rows.uniformInt(0, 17));
    EXPECT_EQ(got, (std::vector<int>{3, 1, 0, 11, 8, 3}));

    RandomStream s(7);
    EXPECT_EQ(s.next(), 327741615u);
    EXPECT_EQ(s.below(5), 1u);
    EXPECT_DOUBLE_EQ(s.canonical(), 0.31897222781086315);
    EXPECT_FALSE(s.chance(0.35));
    EXPECT_EQ(s.pick({1, 3, 0.5}), 1u);
    EXPECT_EQ(s.pick({2.0}), 0u);  // one weight: nothing drawn
    EXPECT_DOUBLE_EQ(s.uniform(0.5, 3.0), 1.2700319180602611);

    RandomStream wide(3);
    EXPECT_EQ(wide.uniformInt(-5, 5), 1);
    EXPECT_EQ(wide.uniformInt(-2147483647 - 1, 2147483647), -1843722600);

    ParticleStream particles(12345);
    EXPECT_FLOAT_EQ(particles.signedUnit(), -0.445019782f);
    EXPECT_FLOAT_EQ(particles.signedUnit(), 0.451169372f);
}

TEST(RandomStreamTest, RangesHoldTheirEnds) {
    RandomStream s(5);
    bool low = false, high = false;
    for (int i = 0; i < 5000; ++i) {
        const int v = s.uniformInt(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        low |= v == -2;
        high |= v == 3;
        const double u = s.uniform(0.5, 3.0);
        ASSERT_GE(u, 0.5);
        ASSERT_LT(u, 3.0);
        ASSERT_LT(s.below(7), 7u);
    }
    EXPECT_TRUE(low && high);
    EXPECT_EQ(s.uniformInt(4, 4), 4);
    const int swapped = s.uniformInt(9, 7);
    EXPECT_TRUE(swapped >= 7 && swapped <= 9);
    EXPECT_EQ(s.below(0), 0u);
    // A weight of nothing is never picked; certain and impossible chances hold.
    for (int i = 0; i < 500; ++i) {
        EXPECT_NE(s.pick({1.0, 0.0, 2.0}), 1u);
        EXPECT_TRUE(s.chance(1.0));
        EXPECT_FALSE(s.chance(0.0));
    }
    ParticleStream p(1);
    for (int i = 0; i < 5000; ++i) {
        const float f = p.signedUnit();
        ASSERT_GE(f, -1.0f);
        ASSERT_LT(f, 1.0f);
    }
}

#if defined(__GLIBCXX__)
// Built with the GNU library the rules give what its distributions gave, so
// the seeds and recordings made before the engine had rules of its own still
// play the same games.
TEST(RandomStreamTest, WithTheGnuLibraryTheRulesMatchItsDistributions) {
    for (unsigned seed : {1u, 11u, 0x9e3779b9u}) {
        RandomStream ours(seed);
        std::mt19937 theirs(seed);
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(ours.uniformInt(0, 17), std::uniform_int_distribution<int>(0, 17)(theirs));
            ASSERT_EQ(ours.below(5), std::uniform_int_distribution<std::size_t>(0, 4)(theirs));
            ASSERT_EQ(ours.uniform(0.6, 3.6), std::uniform_real_distribution<double>(0.6, 3.6)(theirs));
            ASSERT_EQ(ours.chance(0.02), std::bernoulli_distribution(0.02)(theirs));
            const std::vector<double> weights{1, 8, 0.6, 0.3};
            ASSERT_EQ(ours.pick(weights), std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(theirs));
        }
        ParticleStream oursP(seed);
        std::minstd_rand theirsP(seed);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(oursP.signedUnit(), std::uniform_real_distribution<float>(-1.0f, 1.0f)(theirsP));
    }
}
#endif

// The coin drop's stream is the C library's lrand48 after srand48, kept in
// the object rather than in the process-wide state.
TEST(Rand48StreamTest, IsThePosixSequence) {
    for (unsigned seed : {0u, 7u, 11u, 4294967295u}) {
        Rand48Stream ours(seed);
        srand48(static_cast<long>(seed));
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours.next(), lrand48()) << "seed " << seed << ", draw " << i;
    }
    Rand48Stream pinned(11);
    EXPECT_EQ(pinned.next(), 1609868485L);
    EXPECT_EQ(pinned.next(), 1074594562L);
}

TEST(RandomSourceTest, StreamsAreApartAndAllRestartFromTheSeed) {
    RandomSource source;
    source.seed(42);
    EXPECT_EQ(source.seedValue(), 42u);
    std::vector<int> game;
    for (int i = 0; i < 5; ++i) game.push_back(source.game().uniformInt(0, 1000));
    const long coin = source.coins().next();
    ParticleStream first = source.nextParticleStream();
    ParticleStream second = source.nextParticleStream();
    const float a = first.signedUnit(), b = second.signedUnit();
    EXPECT_NE(a, b) << "each particle system has a stream of its own";

    source.seed(42);
    // Draws from other streams in between change nothing in the game's.
    source.coins().next();
    source.nextParticleStream().signedUnit();
    source.split(0x1234u).next();
    std::vector<int> again;
    for (int i = 0; i < 5; ++i) again.push_back(source.game().uniformInt(0, 1000));
    EXPECT_EQ(again, game);

    source.seed(42);
    EXPECT_EQ(source.coins().next(), coin);
    EXPECT_EQ(source.nextParticleStream().signedUnit(), a) << "the first system after seeding is the first again";

    // A split depends on the seed and the salt only.
    EXPECT_EQ(source.split(7).next(), source.split(7).next());
    EXPECT_NE(source.split(7).next(), source.split(8).next());
    source.seed(43);
    EXPECT_NE(source.split(7).next(), RandomStream(42u ^ 7u).next());
    EXPECT_EQ(source.split(7).next(), RandomStream(43u ^ 7u).next());
}

// The game's short calls draw from the process's source.
TEST(RandomSourceTest, TheGameCallsDrawFromTheProcessSource) {
    engine::seedRandom(9);
    const int first = engine::random(1, 6);
    const float unit = engine::random01();
    EXPECT_GE(unit, 0.0f);
    EXPECT_LT(unit, 1.0f);
    engine::randomSource().seed(9);
    EXPECT_EQ(engine::randomSource().game().uniformInt(1, 6), first);
}

}  // namespace
