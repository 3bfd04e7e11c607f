// Particle systems read from property-list files, drawn on the offscreen
// target: emitting, stopping, restarting and additive blending.
#include "RenderSupport.h"

#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace engine;
using namespace rendertest;

namespace {

// Writes particle files into a private temporary folder and removes them with it. It has to
// outlive the creation of the systems that read those files.
class PlistFolder {
public:
    PlistFolder() {
        // Not const, because mkdtemp replaces the X characters in this buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "zk-particles-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) _path = std::string(made) + "/";
    }
    ~PlistFolder() {
        std::error_code ignored;
        // The form with an error code does not report file errors by throwing, which would end the
        // program from inside a destructor.
        std::filesystem::remove_all(_path, ignored);
    }
    // A burst-free fountain: particles stay where they are born, `red`,
    // `blue` colours, 12 units wide, living `life` seconds.
    std::string write(const std::string& name, float red, float blue, bool additive, float life = 0.5f) {
        auto real = [](const char* key, float v) {
            return std::string("<key>") + key + "</key><real>" + std::to_string(v) + "</real>\n";
        };
        // Sixty particles a second living half a second make about 30 at a time, under the limit
        // of 60. The additive flag changes only the blend destination.
        std::string body = real("maxParticles", 60) + real("duration", -1) + real("emissionRate", 60) +
                           real("particleLifespan", life) + real("speed", 0) + real("angle", 90) +
                           real("startParticleSize", 12) + real("finishParticleSize", 12) +
                           real("startColorRed", red) + real("startColorGreen", 0) + real("startColorBlue", blue) +
                           real("startColorAlpha", 1) + real("finishColorRed", red) + real("finishColorGreen", 0) +
                           real("finishColorBlue", blue) + real("finishColorAlpha", 1) +
                           real("blendFuncSource", 770) + real("blendFuncDestination", additive ? 1 : 771) +
                           real("emitterType", 0) + real("positionType", 2);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the caller gets the path to read.
        std::ofstream(_path + name) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                                    << body << "</dict></plist>\n";
        return _path + name;
    }

private:
    std::string _path;
};

// Counts pixels with any channel above 20, which takes an almost black background for unlit. It
// works only on a stage without a bright backdrop.
int lit(const Stage& stage) {
    return stage.countPixels([](Color4B c) { return c.r > 20 || c.g > 20 || c.b > 20; });
}

}  // namespace

TEST(RenderParticles, EmitStopAndRestart) {
    PlistFolder folder;
    std::string file = folder.write("fountain.plist", 1, 1, false);
    Stage stage;
    ParticleSystem* system = ParticleSystem::create(file);
    ASSERT_NE(system, nullptr);
    system->setPosition(Vec2(100, 50));
    stage.scene->addChild(system);
    // About 15 particles are born in this time, and none has reached the end of its half second.
    stage.driver->advance(0.25f);
    EXPECT_GT(system->getParticleCount(), 0);
    EXPECT_GT(lit(stage), 20);

    system->stopSystem();
    // Stopping ends only the emission. The living particles run out their half second, so a full
    // second leaves none.
    stage.driver->advance(1.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(lit(stage), 0);

    system->resetSystem();
    stage.driver->advance(0.25f);
    EXPECT_GT(lit(stage), 20);
}

TEST(RenderParticles, AdditiveBlendingAddsToWhatIsBelow) {
    PlistFolder folder;
    struct Case {
        bool additive;
        bool redKept;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        std::string file = folder.write(c.additive ? "add.plist" : "normal.plist", 0, 1, c.additive);
        Stage stage;
        // Added before the particle system so that it lies beneath it and gives the blending
        // something to act on.
        stage.scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
        ParticleSystem* system = ParticleSystem::create(file);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->isBlendAdditive(), c.additive);
        system->setPosition(Vec2(100, 50));
        stage.scene->addChild(system);
        stage.driver->advance(0.25f);
        // With speed 0 the particles pile up where the system stands, so this point is covered by
        // them.
        Color4B centre = stage.atDesign(100, 50);
        EXPECT_GT(centre.b, 150) << c.additive;
        // Comparing two truth values checks both directions: additive blue must leave the red
        // above 200, and normal blending must cover it.
        EXPECT_EQ(centre.r > 200, c.redKept) << c.additive << " " << centre;
    }
}

TEST(RenderParticles, GeneratedEffectsDraw) {
    Stage stage(Size(1920, 1080), Size(480, 270));
    for (const char* name : {"highscore2.plist", "bombexplosion4.plist"}) {
        // These names carry no folder, so the engine has to find the files itself.
        ParticleSystem* system = ParticleSystem::create(name);
        ASSERT_NE(system, nullptr) << name;
        system->setPosition(Vec2(960, 540));
        stage.scene->addChild(system);
        stage.driver->advance(0.3f);
        EXPECT_GT(lit(stage), 0) << name;
        // Without this, the first effect could still light pixels and hide a second one that draws
        // nothing.
        system->removeFromParent();
    }
}
