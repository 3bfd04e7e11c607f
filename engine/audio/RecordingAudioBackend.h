#pragma once
// A backend for tests: plays nothing and keeps a readable record of every
// call, in order.
#include "engine/audio/AudioBackend.h"

#include <string>
#include <vector>

namespace engine {

class RecordingAudioBackend : public AudioBackend {
public:
    struct Effect {
        std::string name;
        bool loop = false;
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        unsigned id = 0;
    };

    // Every effect played, in order.
    const std::vector<Effect>& effects() const { return _effects; }
    // Names of the effects played, in order (shorthand for tests).
    std::vector<std::string> effectNames() const;
    // Other effect calls: "stop <id>", "pause <id>", "resume <id>", "stopAll",
    // "pauseAll", "resumeAll", "preload <file>", "unload <file>".
    const std::vector<std::string>& effectCalls() const { return _effectCalls; }
    // Music calls: "play <file> loop", "play <file> once", "stop",
    // "stop release", "pause", "resume", "preload <file>".
    const std::vector<std::string>& musicCalls() const { return _musicCalls; }
    float musicVolume() const { return _musicVolume; }
    float effectsVolume() const { return _effectsVolume; }
    bool musicPlaying() const { return _musicPlaying && !_musicPaused; }
    // The file last started with playMusic, "" after stop.
    const std::string& currentMusic() const { return _currentMusic; }
    // Forgets the record (volumes and playing state stay).
    void clear();

    void playMusic(const std::string& file, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return musicPlaying(); }
    void setMusicVolume(float volume) override { _musicVolume = volume; }
    void preloadMusic(const std::string& file) override;
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override { _effectsVolume = volume; }
    void preloadEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;

private:
    std::vector<Effect> _effects;
    std::vector<std::string> _effectCalls;
    std::vector<std::string> _musicCalls;
    std::string _currentMusic;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    bool _musicPlaying = false;
    bool _musicPaused = false;
    unsigned _lastId = 0;
};

}  // namespace engine
