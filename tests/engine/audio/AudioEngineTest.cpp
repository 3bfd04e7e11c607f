/*
 * Checks the audio engine's calls by putting a recording backend behind it and reading back what
 * arrived there. The fixture makes a new engine for each of its tests, hands it the backend and
 * keeps a plain pointer for the checks, so a test drives the engine on one side and inspects the
 * recorder on the other. The engine is a process-wide instance, which is why it is destroyed
 * around each test. The last test works without the fixture, to see the engine with no backend
 * set.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"

#include <gtest/gtest.h>

using engine::AudioEngine;
using engine::RecordingAudioBackend;

namespace {

class AudioEngineTest : public ::testing::Test {
protected:
    // Destroying first drops volumes and a backend that an earlier user of the instance may have
    // left.
    void SetUp() override {
        AudioEngine::destroyInstance();
        audio = AudioEngine::getInstance();
        auto backend = std::make_unique<RecordingAudioBackend>();
        // Taken before the move, which leaves the unique_ptr empty. The engine owns the backend,
        // so this pointer is good only while that backend stays installed.
        rec = backend.get();
        audio->setBackend(std::move(backend));
    }
    void TearDown() override { AudioEngine::destroyInstance(); }
    AudioEngine* audio = nullptr;
    RecordingAudioBackend* rec = nullptr;
};

TEST_F(AudioEngineTest, EffectsAreRecordedWithTheirParameters) {
    unsigned a = audio->playEffect("click_button.aac");
    unsigned b = audio->playEffect("gunshot.aac", true, 1.5f, -0.5f, 0.25f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    audio->stopEffect(b);

    // An assertion that ends the test, because the lines below index both entries.
    ASSERT_EQ(rec->effects().size(), 2u);
    const auto& first = rec->effects()[0];
    EXPECT_EQ(first.name, "click_button.aac");
    EXPECT_FALSE(first.loop);
    EXPECT_FLOAT_EQ(first.pitch, 1.0f);
    EXPECT_FLOAT_EQ(first.pan, 0.0f);
    EXPECT_FLOAT_EQ(first.gain, 1.0f);
    const auto& second = rec->effects()[1];
    EXPECT_TRUE(second.loop);
    EXPECT_FLOAT_EQ(second.pitch, 1.5f);
    EXPECT_FLOAT_EQ(second.pan, -0.5f);
    EXPECT_FLOAT_EQ(second.gain, 0.25f);
    EXPECT_EQ(rec->effectNames(), (std::vector<std::string>{"click_button.aac", "gunshot.aac"}));
    // Plays are kept in the effects list, so the call list holds just the stop, written with the
    // id that playEffect returned.
    EXPECT_EQ(rec->effectCalls(), (std::vector<std::string>{"stop " + std::to_string(b)}));
}

TEST_F(AudioEngineTest, MusicCallsAndPlayingState) {
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("TitleScene.aac", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Leaving out the loop flag plays the music once, and passing true to the stop is recorded as
    // "stop release".
    audio->playBackgroundMusic("GameScene.aac");
    audio->stopBackgroundMusic(true);
    EXPECT_EQ(rec->musicCalls(), (std::vector<std::string>{"play TitleScene.aac loop", "pause", "resume", "stop",
                                                           "play GameScene.aac once", "stop release"}));
}

TEST_F(AudioEngineTest, VolumesAreClampedAndHandedToANewBackend) {
    struct Case { float set; float expected; };
    // Values outside 0 to 1 go to the nearer end: -1 becomes 0 and 3 becomes 1, in the getter as
    // well as in the backend.
    const Case cases[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {3.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        audio->setEffectsVolume(c.set);
        audio->setBackgroundMusicVolume(c.set);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.expected);
        EXPECT_FLOAT_EQ(rec->effectsVolume(), c.expected);
        EXPECT_FLOAT_EQ(rec->musicVolume(), c.expected);
    }
    // Two different values, so that a mix-up of effects and music shows in the new backend, which
    // must receive them without another setter call.
    audio->setEffectsVolume(0.0f);
    audio->setBackgroundMusicVolume(0.25f);
    auto replacement = std::make_unique<RecordingAudioBackend>();
    RecordingAudioBackend* next = replacement.get();
    audio->setBackend(std::move(replacement));
    EXPECT_FLOAT_EQ(next->effectsVolume(), 0.0f);
    EXPECT_FLOAT_EQ(next->musicVolume(), 0.25f);
}

TEST(AudioEngineDefault, SilentBackendAnswersWithoutSound) {
    AudioEngine::destroyInstance();
    AudioEngine* audio = AudioEngine::getInstance();
    EXPECT_NE(audio->playEffect("click_button.aac"), 0u);
    audio->playBackgroundMusic("TitleScene.aac", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->setBackend(nullptr);  // back to silent, no crash
    audio->playEffect("x.aac");
    AudioEngine::destroyInstance();
}

}  // namespace
