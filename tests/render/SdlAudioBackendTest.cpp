// The SDL_mixer sound backend on SDL's dummy audio driver (no sound card
// needed): name resolution, effects, pitch by resampling, music states.
#include "engine/audio/SdlAudioBackend.h"
#include "engine/testing/TestDriver.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine;

namespace {

// Runs each test on a fresh backend and checks it through its own answers, the driver's log and
// SDL_mixer's channel state. The dummy driver has to be chosen before the backend is constructed,
// because SDL reads the variable when it opens audio. If no device opens, the test is skipped.
class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        backend = std::make_unique<SdlAudioBackend>();
        if (!backend->isAvailable()) GTEST_SKIP() << "no audio driver, not even the dummy one";
    }
    void TearDown() override { backend.reset(); }
    TestDriver driver;
    std::unique_ptr<SdlAudioBackend> backend;
};

}  // namespace

TEST_F(SdlAudio, AacNamesPlayTheirGeneratedFiles) {
    std::string path = SdlAudioBackend::resolve("click_button.aac");
    ASSERT_FALSE(path.empty());
    // The 16 is the length of "click_button.wav"; the check above keeps an empty path from making
    // substr throw.
    EXPECT_EQ(path.substr(path.size() - 16), "click_button.wav");
    EXPECT_EQ(SdlAudioBackend::resolve("no_such_sound.aac"), "");

    unsigned a = backend->playEffect("click_button.aac", false, 1.0f, 0.0f, 1.0f);
    unsigned b = backend->playEffect("click_button.aac", false, 1.0f, -1.0f, 0.5f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Cleared so that the name found in the log can come only from the failed call below.
    driver.clearLog();
    EXPECT_EQ(backend->playEffect("no_such_sound.aac", false, 1.0f, 0.0f, 1.0f), 0u);
    EXPECT_TRUE(driver.hasLog("no_such_sound.aac"));
}

TEST_F(SdlAudio, PitchResamplesTheEffect) {
    double normal = backend->effectDuration("rankup.aac", 1.0f);
    ASSERT_GT(normal, 0.05);
    // Duration is divided by the pitch, which is held within 0.5 to 2: 1.25 gives 0.8, while 4
    // counts as 2 and 0.1 as 0.5.
    struct Case {
        float pitch;
        double factor;
    } cases[] = {{2.0f, 0.5}, {0.5f, 2.0}, {4.0f, 0.5}, {0.1f, 2.0}, {1.25f, 0.8}};
    for (const Case& c : cases)
        EXPECT_NEAR(backend->effectDuration("rankup.aac", c.pitch), normal * c.factor, normal * 0.02) << c.pitch;
    EXPECT_NE(backend->playEffect("rankup.aac", false, 1.5f, 0.0f, 1.0f), 0u);
}

TEST_F(SdlAudio, LoopingEffectStopsByItsId) {
    unsigned id = backend->playEffect("coin.aac", true, 1.0f, 0.3f, 1.0f);
    ASSERT_NE(id, 0u);
    // With -1, Mix_Playing counts the playing channels over the whole mixer.
    int playing = Mix_Playing(-1);
    EXPECT_GE(playing, 1);
    backend->stopEffect(id + 1000);  // an unknown id stops nothing
    EXPECT_EQ(Mix_Playing(-1), playing);
    backend->stopEffect(id);
    EXPECT_EQ(Mix_Playing(-1), playing - 1);
    // Unloading a sound that is playing stops it first.
    backend->playEffect("coin.aac", true, 1.0f, 0.0f, 1.0f);
    backend->unloadEffect("coin.aac");
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_NE(backend->playEffect("coin.aac", false, 1.0f, 0.0f, 1.0f), 0u);
}

TEST_F(SdlAudio, MusicStates) {
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->playMusic("game_scene.aac", true);
    EXPECT_TRUE(backend->isMusicPlaying());
    backend->pauseMusic();
    // Paused counts as not playing here, although SDL_mixer itself still reports paused music as
    // playing.
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->resumeMusic();
    EXPECT_TRUE(backend->isMusicPlaying());
    backend->setMusicVolume(0.3f);
    // Passing -1 only reads the volume: 0.3 of SDL_mixer's maximum 128 is 38.4, cut to 38.
    EXPECT_EQ(Mix_VolumeMusic(-1), 38);
    backend->stopMusic(true);
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->playMusic("no_such_music.aac", true);
    EXPECT_FALSE(backend->isMusicPlaying());
}
