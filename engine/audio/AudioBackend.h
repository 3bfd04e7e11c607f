#pragma once
// What a sound backend provides to the AudioEngine. Files are passed by the
// name the game uses ("click_button.aac"); a backend that loads files
// resolves them through FileUtils::fullPathForFilename. Volumes are 0..1.
#include <string>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // True while music plays (false when stopped, paused or finished).
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual void preloadMusic(const std::string& file) = 0;

    // Returns an id for stop/pause/resume, never 0 on success; 0 when the
    // effect could not be played.
    virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual void preloadEffect(const std::string& file) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
};

// Plays nothing, keeps just enough state to answer truthfully: the default
// backend when the host sets none.
class SilentAudioBackend : public AudioBackend {
public:
    void playMusic(const std::string&, bool) override { _musicPlaying = true; }
    void stopMusic(bool) override { _musicPlaying = false; }
    void pauseMusic() override { _musicPlaying = false; }
    void resumeMusic() override {}
    bool isMusicPlaying() const override { return _musicPlaying; }
    void setMusicVolume(float) override {}
    void preloadMusic(const std::string&) override {}
    unsigned playEffect(const std::string&, bool, float, float, float) override { return ++_lastId; }
    void stopEffect(unsigned) override {}
    void pauseEffect(unsigned) override {}
    void resumeEffect(unsigned) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void setEffectsVolume(float) override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}

private:
    bool _musicPlaying = false;
    unsigned _lastId = 0;
};

}  // namespace engine
