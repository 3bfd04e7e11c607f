// Particle systems read from property lists and simulated per frame.
#include "tests/engine/AssetFolder.h"
#include "tests/engine/EngineTestSupport.h"

#include "engine/app/Director.h"
#include "engine/base/Random.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/PropertyList.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Texture2D.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// The fixture folder is made first (bases are built in order), then the
// driver that finds files in it.
struct Stage : enginetest::AssetFolder, enginetest::Stage {
    Stage() : enginetest::Stage(driverOptions()) {}
};

}  // namespace

TEST(ParticleSystemTest, ReadsItsSettingsFromTheFile) {
    Stage stage;
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTotalParticles(), 50);
    EXPECT_FLOAT_EQ(p->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(p->getEmissionRate(), 50.0f) << "max particles over the life";
    EXPECT_FLOAT_EQ(p->getSpeed(), 120);
    EXPECT_FLOAT_EQ(p->getAngle(), 90);
    EXPECT_TRUE(p->isBlendAdditive());
    ASSERT_NE(p->getTexture(), nullptr);
    EXPECT_EQ(p->getTexture()->getPixelsWide(), 64);

    EXPECT_EQ(ParticleSystem::create("none.plist"), nullptr);
    EXPECT_TRUE(stage.driver.hasLog("\"none.plist\" not found"));
}

TEST(ParticleSystemTest, EmitsAtItsRateForItsDurationThenRunsOut) {
    Stage stage;
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    stage.scene->addChild(p);
    stage.driver.step(1);  // scheduled on entering: starts with the next frame
    EXPECT_EQ(p->getParticleCount(), 0);
    stage.driver.advance(0.25f);
    EXPECT_NEAR(p->getParticleCount(), 12, 1);
    stage.driver.advance(0.35f);
    EXPECT_FALSE(p->isActive()) << "half a second of emission is over";
    int emitted = p->getParticleCount();
    EXPECT_NEAR(emitted, 25, 1);
    stage.driver.advance(0.5f);
    EXPECT_LT(p->getParticleCount(), emitted) << "the first ones have lived their second";
    stage.driver.advance(0.6f);
    EXPECT_EQ(p->getParticleCount(), 0);
    EXPECT_EQ(p->getParent(), stage.scene) << "stays without auto-remove";
}

TEST(ParticleSystemTest, ParticlesMoveAlongTheirAngleAndFade) {
    Stage stage;
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    stage.scene->addChild(p);
    p->setPosition(300, 200);
    stage.driver.advance(0.5f);
    ASSERT_GT(p->getParticleCount(), 0);
    float highest = 0;
    for (int i = 0; i < p->getParticleCount(); ++i) {
        const ParticleSystem::Particle& particle = p->getParticles()[i];
        Vec2 at = p->getParticlePositionInNodeSpace(particle);
        EXPECT_NEAR(at.x, 0, 1e-3) << "straight up";
        EXPECT_GE(at.y, 0);
        EXPECT_LE(at.y, 120 * 0.5f + 1);
        highest = std::max(highest, at.y);
        EXPECT_LT(particle.color.a, 1.0f);
        EXPECT_LT(particle.size, 10.0f);
    }
    EXPECT_GT(highest, 50);
}

TEST(ParticleSystemTest, StopAndResetAndAutoRemove) {
    Stage stage;
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    p->stopSystem();  // stopped at once, as effects waiting for their moment are
    stage.scene->addChild(p);
    stage.driver.advance(1);
    EXPECT_EQ(p->getParticleCount(), 0);
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    stage.driver.advance(0.2f);
    EXPECT_GT(p->getParticleCount(), 5);
    p->setAutoRemoveOnFinish(true);
    stage.driver.advance(2);
    EXPECT_EQ(stage.scene->getChildrenCount(), 0u);
}

TEST(ParticleSystemTest, EffectsDoNotDrawFromTheGamesRandomNumbers) {
    Stage stage;
    seedRandom(42);
    int expected[5];
    for (int& v : expected) v = random(0, 1000);
    seedRandom(42);
    ParticleSystem* p = ParticleSystem::create("burst.plist");
    stage.scene->addChild(p);
    stage.driver.advance(0.5f);
    for (int v : expected) EXPECT_EQ(random(0, 1000), v);
}

// Counts and kinds beyond the int range, or NaN, read safely; a file asking
// for more particles than any effect uses gets a bounded system and a line.
TEST(ParticleSystemTest, OutOfRangeNumbersReadSafely) {
    Stage stage;
    struct Case {
        float maxParticles;
        int total;
    };
    for (const Case c : {Case{-std::numeric_limits<float>::infinity(), 0}, Case{NAN, 0}, Case{3e9f, 100000}, Case{1e30f, 100000}, Case{12.7f, 12}}) {
        ValueMap d{{"maxParticles", Value(c.maxParticles)}, {"emitterType", Value(1e30f)},
                   {"positionType", Value(-1e30f)}, {"blendFuncSource", Value(NAN)}, {"particleLifespan", Value(1.0f)}};
        ParticleSystem* p = ParticleSystem::createWithTotalParticles(1);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->initWithDictionary(d)) << c.maxParticles;
        EXPECT_EQ(p->getTotalParticles(), c.total) << c.maxParticles;
        for (int i = 0; i < 5; ++i) p->update(0.1f);
    }
    EXPECT_TRUE(stage.driver.hasLog("it gets 100000"));
}

TEST(ParticleSystemTest, AFileReadAgainGivesItsCurrentTextAndCopiesStayApart) {
    // Lists read before are kept parsed; a copy handed out may be changed
    // freely, and a file rewritten on disk is read anew.
    Stage stage;
    ValueMap first = PropertyList::readDictionary("burst.plist");
    ASSERT_EQ(first["maxParticles"].asInt(), 50);
    first["maxParticles"] = Value(7);
    first.erase("speed");
    ValueMap again = PropertyList::readDictionary("burst.plist");
    EXPECT_EQ(again["maxParticles"].asInt(), 50);
    EXPECT_EQ(again.count("speed"), 1u);
    ParticleSystem* kept = ParticleSystem::create("burst.plist");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getTotalParticles(), 50);

    const std::string path = stage.path() + "burst.plist";
    std::string text = FileUtils::getInstance()->getStringFromFile(path);
    const std::string from = "<key>maxParticles</key>";
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    auto valueStart = text.find('>', text.find('<', at + from.size())) + 1;
    auto valueEnd = text.find('<', valueStart);
    text.replace(valueStart, valueEnd - valueStart, "12");
    ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile(text, path));
    ParticleSystem* changed = ParticleSystem::create("burst.plist");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->getTotalParticles(), 12);
}

namespace {
// Resets a particle system from its own per-frame update, which runs before
// the system's (priority 0 against the system's 1).
struct Resetter : Node {
    ParticleSystem* target = nullptr;
    void update(float) override {
        if (target) target->resetSystem();
        target = nullptr;
    }
};
}  // namespace

TEST(ParticleSystemTest, AStoppedSystemResetWithinAFrameStepsInThatFrame) {
    // A stopped, empty system is skipped by the scheduler; reset by an earlier
    // update of the same frame it still steps in that frame, as it always did.
    Stage stage;
    ParticleSystem* p = ParticleSystem::create("burst.plist");  // 50 a second: one per 0.02 s
    ASSERT_NE(p, nullptr);
    p->stopSystem();
    stage.scene->addChild(p);
    auto* resetter = new Resetter();
    resetter->autorelease();
    stage.scene->addChild(resetter);
    resetter->scheduleUpdate();
    stage.driver.advance(0.5f);
    EXPECT_EQ(p->getParticleCount(), 0);
    resetter->target = p;
    stage.driver.step(1);  // reset, then 1/60 s of emission: none yet
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(p->getParticleCount(), 0);
    stage.driver.step(1);  // 2/60 s > 0.02 s: the first particle
    EXPECT_EQ(p->getParticleCount(), 1) << "the frame of the reset counted";

    const RefPtr<ParticleSystem> keep(p);  // outlives its removal
    p->setAutoRemoveOnFinish(true);
    p->stopSystem();
    stage.driver.advance(2.0f);
    EXPECT_EQ(p->getParent(), nullptr) << "removed once its particles ran out";
}

namespace {
// One gravity step of one particle written out plainly, in the order of
// operations the system has always used.
void plainGravityStep(ParticleSystem::Particle& p, float dt, Vec2 g) {
    float rx = 0, ry = 0;
    const float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
    if (len > 0) {
        rx = p.pos.x / len;
        ry = p.pos.y / len;
    }
    const float tx = -ry * p.tangentialAccel, ty = rx * p.tangentialAccel;
    rx = rx * p.radialAccel;
    ry = ry * p.radialAccel;
    p.dir.x += ((rx + tx) + g.x) * dt;
    p.dir.y += ((ry + ty) + g.y) * dt;
    p.pos.x += p.dir.x * dt;
    p.pos.y += p.dir.y * dt;
    p.color.r += p.deltaColor.r * dt;
    p.color.g += p.deltaColor.g * dt;
    p.color.b += p.deltaColor.b * dt;
    p.color.a += p.deltaColor.a * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
}
// The same bits in every field; a NaN matches any NaN (which NaN comes out
// of an operation on NaNs depends on the order of its operands, which the
// compiler chooses).
bool sameBits(const ParticleSystem::Particle& a, const ParticleSystem::Particle& b) {
    static_assert(sizeof(ParticleSystem::Particle) % sizeof(float) == 0);
    constexpr std::size_t n = sizeof(ParticleSystem::Particle) / sizeof(float);
    float fa[n], fb[n];
    std::memcpy(fa, &a, sizeof a);
    std::memcpy(fb, &b, sizeof b);
    for (std::size_t k = 0; k < n; ++k)
        if (std::memcmp(&fa[k], &fb[k], sizeof(float)) != 0 && !(std::isnan(fa[k]) && std::isnan(fb[k]))) return false;
    return true;
}
}  // namespace

// The fast step gives every particle the same bits as the plain one, in the
// same order, whatever the count (odd or even) and with particles running out.
TEST(ParticleSystemTest, TheGravityStepMatchesThePlainStepBitForBit) {
    struct Case {
        const char* name;
        float gravityY, speed, radial, tangential, posVar;
        float radialVar = 10, tangentialVar = 10;
    };
    const Case cases[] = {
        {"moving, accelerated", -30, 80, 25, -40, 12},
        {"resting at the emitter (no direction)", 0, 0, 25, -40, 0},
        // No radial or tangential acceleration: gravity alone.
        {"falling, unaccelerated", -30, 80, 0, 0, 12, 0, 0},
        {"drifting, no gravity, unaccelerated", 0, 80, 0, 0, 12, 0, 0},
        {"resting, unaccelerated", 0, 0, 0, 0, 0, 0, 0},
        // Radial acceleration alone.
        {"moving, radial only", -30, 80, 25, 0, 12, 10, 0},
        {"resting, no gravity, radial only", 0, 0, 25, 0, 0, 10, 0},
        // Positions that overflow to infinity take the whole step.
        {"flung past the float range, unaccelerated", -30, 3e38f, 0, 0, 3.4e38f, 0, 0},
        {"flung past the float range, radial only", -30, 3e38f, 25, 0, 3.4e38f, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        ValueMap d;
        d["maxParticles"] = Value(61);
        d["particleLifespan"] = Value(0.6f);
        d["particleLifespanVariance"] = Value(0.5f);
        d["emissionRate"] = Value(200.0f);
        d["angle"] = Value(90.0f);
        d["angleVariance"] = Value(180.0f);
        d["speed"] = Value(c.speed);
        d["gravityy"] = Value(c.gravityY);
        d["radialAcceleration"] = Value(c.radial);
        d["radialAccelVariance"] = Value(c.radialVar);
        d["tangentialAcceleration"] = Value(c.tangential);
        d["tangentialAccelVariance"] = Value(c.tangentialVar);
        d["sourcePositionVariancex"] = Value(c.posVar);
        d["sourcePositionVariancey"] = Value(c.posVar);
        d["startParticleSize"] = Value(8.0f);
        d["startParticleSizeVariance"] = Value(8.0f);
        d["finishParticleSize"] = Value(0.0f);
        d["rotationEnd"] = Value(90.0f);
        d["startColorRed"] = Value(1.0f);
        d["startColorAlpha"] = Value(1.0f);
        d["finishColorBlue"] = Value(1.0f);
        ParticleSystem* p = ParticleSystem::createWithTotalParticles(1);
        ASSERT_TRUE(p->initWithDictionary(d));
        stage.scene->addChild(p);
        stage.driver.advance(0.4f);
        p->stopSystem();
        const float dt = 1.0f / 60;
        bool sawOdd = false, sawEven = false;
        for (int frame = 0; frame < 60 && p->getParticleCount() > 0; ++frame) {
            std::vector<ParticleSystem::Particle> expected(p->getParticles(),
                                                           p->getParticles() + p->getParticleCount());
            int count = static_cast<int>(expected.size());
            (count % 2 ? sawOdd : sawEven) = true;
            for (int i = 0; i < count;) {
                expected[i].timeToLive -= dt;
                if (expected[i].timeToLive <= 0) {
                    expected[i] = expected[count - 1];
                    --count;
                    continue;
                }
                plainGravityStep(expected[i], dt, p->getGravity());
                ++i;
            }
            p->update(dt);
            ASSERT_EQ(p->getParticleCount(), count) << "frame " << frame;
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(sameBits(p->getParticles()[i], expected[i])) << "frame " << frame << ", particle " << i;
        }
        EXPECT_TRUE(sawOdd && sawEven);
    }
}

// With frames no one sees, particles only age: a system has as many live
// particles on every frame, and runs out and takes itself away on the very
// frame it does when drawn.
TEST(ParticleSystemTest, UnseenSystemsEndOnTheSameFrameAsDrawnOnes) {
    auto endFrame = [](bool unseen) {
        Stage stage;
        Director::getInstance()->setFramesUnseen(unseen);
        ParticleSystem* p = ParticleSystem::create("burst.plist");
        p->setAutoRemoveOnFinish(true);
        stage.scene->addChild(p);
        int frame = 0;
        std::vector<int> counts;
        while (stage.scene->getChildrenCount() > 0 && frame < 600) {
            stage.driver.step(1);
            ++frame;
            if (stage.scene->getChildrenCount() > 0) counts.push_back(p->getParticleCount());
        }
        Director::getInstance()->setFramesUnseen(false);
        return std::make_pair(frame, counts);
    };
    const auto drawn = endFrame(false);
    const auto unseen = endFrame(true);
    EXPECT_LT(drawn.first, 600);
    EXPECT_EQ(unseen.first, drawn.first);
    EXPECT_EQ(unseen.second, drawn.second);
}
